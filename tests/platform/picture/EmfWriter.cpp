// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/platform/picture/EmfWriter.h"

#include <QFile>

// libEMF's Windows headers define min and max as macros; include them after Qt and drop those.
#include <libEMF/emf.h>
#undef min
#undef max

bool writeTestEmf(const QString& path, int widthHimetric, int heightHimetric) {
    const RECT frame{0, 0, widthHimetric, heightHimetric};
    const QByteArray name = QFile::encodeName(path);
    HDC dc = CreateEnhMetaFileA(0, name.constData(), &frame, "framella tests\0shapes\0");
    if (!dc)
        return false;
    // libEMF's reference device has 1024 x 768 pixels on 320 x 240 mm: 3.2 device units per mm.
    const int w = widthHimetric * 32 / 1000;
    const int h = heightHimetric * 32 / 1000;
    HPEN noPen = static_cast<HPEN>(GetStockObject(NULL_PEN));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HPEN green = CreatePen(PS_SOLID, 3, RGB(0, 160, 0));
    SelectObject(dc, noPen);
    SelectObject(dc, blue);
    Rectangle(dc, 0, 0, w / 2, h);
    SelectObject(dc, red);
    Ellipse(dc, w / 2 + w / 10, h / 4, w - w / 10, h - h / 4);
    SelectObject(dc, green);
    MoveToEx(dc, w / 2, 0, nullptr);
    LineTo(dc, w / 2 + w / 10, h / 6);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, w / 20, h / 2, "Framella", 8);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    DeleteEnhMetaFile(metafile);
    DeleteObject(blue);
    DeleteObject(red);
    DeleteObject(green);
    return QFile::exists(path);
}
