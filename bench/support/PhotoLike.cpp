// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/support/PhotoLike.h"

#include <QColor>
#include <QPainter>

#include <cstdint>

// Every pixel comes from `seed` and its position alone, so the same seed and size give the same
// picture; the noise follows row order, so a different width also changes it.
QImage photoLikeImage(int w, int h, int seed, QSizeF ellipse) {
    QImage image(w, h, QImage::Format_RGB32);
    // The start state of a xorshift generator; for seed 0 it is the nonzero constant itself, and a
    // xorshift state that starts nonzero stays nonzero.
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed) * 7919u;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // One 13/17/5 xorshift step per pixel.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The low five bits give noise from -16 to 15, added to all three channels.
            const int noise = static_cast<int>(state & 31) - 16;
            // Red ramps with x and green with y; blue runs in diagonal bands that repeat every 512
            // pixels of x + y, shifted by the seed. qBound clips after the noise, so x = 0 with
            // noise -16 gives red 0.
            line[x] = qRgb(qBound(0, x * 255 / w + noise, 255), qBound(0, y * 255 / h + noise, 255),
                           qBound(0, ((x + y + seed * 97) % 512) / 2 + noise, 255));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres sit at percent positions from i and the seed; drawEllipse takes the two radii, here
    // the `ellipse` fractions of w and h. Hues step 30 degrees apart.
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor::fromHsv((seed * 40 + i * 30) % 360, 180, 220));
        painter.drawEllipse(QPointF(w * ((i * 37 + seed * 11) % 100) / 100.0, h * ((i * 53 + seed * 7) % 100) / 100.0),
                            w * ellipse.width(), h * ellipse.height());
    }
    return image;
}
