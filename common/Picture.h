// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QMetaType>
#include <QRectF>

#include <memory>

class QPainter;

enum class PictureKind { Bitmap, Metafile, Icon };

/// A loaded picture: an immutable handle shared by every holder (cells, previews, the print window).
/// It reports its size in HIMETRIC and draws itself, or a part of itself, stretched into a rectangle.
/// Implementations decode lazily and at the size they are drawn; all members are thread-safe, so a
/// worker thread may draw a picture into a QImage while the GUI thread holds it too.
class Picture {
public:
    virtual ~Picture() = default;

    virtual PictureKind kind() const = 0;
    /// Width and height in HIMETRIC (1/100 mm), whole numbers; 0 for an empty picture.
    virtual int widthHimetric() const = 0;
    virtual int heightHimetric() const = 0;

    /// Draws the `source` rectangle (in the picture's pixels, i.e. HIMETRIC / 26.4375) stretched
    /// into `target` (in the painter's coordinates), smoothly filtered. May decode on demand; throws
    /// AppError when pixels are needed and can no longer be read.
    virtual void draw(QPainter& painter, const QRectF& target, const QRectF& source) const = 0;

    /// The whole picture as full-resolution pixels (for copying and printing). Throws AppError when
    /// the pixels can no longer be read.
    virtual QImage fullImage() const = 0;
};

using PicturePtr = std::shared_ptr<const Picture>;

Q_DECLARE_METATYPE(PicturePtr)
