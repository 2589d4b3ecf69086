// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/platform/picture/EmfWriter.h"

#include <QFile>

#include <cstdint>

// libEMF's Windows headers define min and max as macros; include them after Qt and drop those.
#include <libEMF/emf.h>
#undef min
#undef max

// Draws four shapes into a metafile file whose frame is the given size. The result is whether the
// file exists once the metafile is closed.
bool writeTestEmf(const QString& path, int widthHimetric, int heightHimetric) {
    const RECT frame{0, 0, widthHimetric, heightHimetric};
    const QByteArray name = QFile::encodeName(path);
    // The description holds two NUL-separated strings, and the literal adds the final NUL that
    // ends the list. Passing 0 as the reference device leaves libEMF on its own reference device.
    HDC dc = CreateEnhMetaFileA(0, name.constData(), &frame, "framella tests\0shapes\0");
    if (!dc)
        return false;
    // libEMF's reference device has 1024 x 768 pixels on 320 x 240 mm: 3.2 device units per mm.
    const int w = widthHimetric * 32 / 1000;
    // Integer division truncates. With the defaults of 5000 x 3000, w = 160 and h = 96, so the
    // rectangle covers x 0..80 and the ellipse spans x 96..144 and y 24..72. The line runs from
    // (80, 0) to (96, 16).
    const int h = heightHimetric * 32 / 1000;
    // The stock null pen makes the rectangle and ellipse fill-only. Stock objects are not deleted
    // below, unlike the created brushes and pen.
    HPEN noPen = static_cast<HPEN>(GetStockObject(NULL_PEN));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HPEN green = CreatePen(PS_SOLID, 3, RGB(0, 160, 0));
    SelectObject(dc, noPen);
    SelectObject(dc, blue);
    Rectangle(dc, 0, 0, w / 2, h);
    SelectObject(dc, red);
    Ellipse(dc, w / 2 + w / 10, h / 4, w - w / 10, h - h / 4);
    // The green pen is selected after the filled shapes, so it strokes only the line.
    SelectObject(dc, green);
    MoveToEx(dc, w / 2, 0, nullptr);
    LineTo(dc, w / 2 + w / 10, h / 6);
    SetTextColor(dc, RGB(255, 255, 255));
    // TRANSPARENT keeps the text from painting a background box over the blue rectangle.
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, w / 20, h / 2, "Framella", 8);
    // Closing the device writes the file. The returned handle is deleted at once, which frees the
    // handle but leaves the file. The GDI objects are deleted only after the device that had them
    // selected is gone.
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    DeleteEnhMetaFile(metafile);
    DeleteObject(blue);
    DeleteObject(red);
    DeleteObject(green);
    return QFile::exists(path);
}

bool writeRichTestEmf(const QString& path) {
    const RECT frame{0, 0, 8000, 6000};
    const QByteArray name = QFile::encodeName(path);
    HDC dc = CreateEnhMetaFileA(0, name.constData(), &frame, "framella tests\0many records\0");
    if (!dc)
        return false;
    // SaveDC here and RestoreDC(-1) before closing bracket the mapping-mode and object changes.
    SaveDC(dc);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, 1000, 750, nullptr);
    // At 3.2 units per mm, the 80 x 60 mm frame is 256 x 192 device units. So logical 1000 x 750
    // fills the frame at a scale of 0.256, and every shape below uses that logical space.
    SetViewportExtEx(dc, 256, 192, nullptr);
    HPEN pen = CreatePen(PS_DASH, 1, RGB(128, 0, 128));
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 128));
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    // With WINDING, the self-crossing star also fills its centre, which the alternate mode leaves
    // empty.
    SetPolyFillMode(dc, WINDING);
    const POINT star[] = {{100, 10}, {160, 190}, {10, 80}, {190, 80}, {40, 190}};
    Polygon(dc, star, 5);
    const POINT zigzag[] = {{300, 10}, {350, 100}, {400, 10}, {450, 100}, {500, 10}};
    Polyline(dc, zigzag, 5);
    const POINT curve[] = {{600, 100}, {650, 10}, {750, 190}, {800, 100}};
    PolyBezier(dc, curve, 4);
    const POINT boxes[] = {{10, 300}, {90, 300}, {90, 380}, {10, 380}, {120, 300}, {200, 300}, {200, 380}};
    // The seven points split into a four-point square and a three-point triangle.
    const INT counts[] = {4, 3};
    PolyPolygon(dc, boxes, counts, 2);
    Arc(dc, 300, 300, 500, 450, 500, 375, 300, 375);
    BeginPath(dc);
    MoveToEx(dc, 600, 300, nullptr);
    LineTo(dc, 800, 300);
    LineTo(dc, 700, 450);
    EndPath(dc);
    // FillPath closes the open triangle, fills it with the current brush and uses up the path.
    FillPath(dc);
    for (int i = 0; i < 20; ++i)
        SetPixel(dc, 850 + i, 500, RGB(255, 0, 0));
    HFONT font = CreateFontA(60, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    SelectObject(dc, font);
    SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    SetTextColor(dc, RGB(200, 50, 0));
    SetBkColor(dc, RGB(255, 255, 0));
    SetBkMode(dc, OPAQUE);
    TextOutA(dc, 20, 650, "Framella 11", 11);
    const RECT box{500, 600, 900, 700};
    // ETO_OPAQUE fills box with the yellow background colour under the text.
    ExtTextOutA(dc, 500, 680, ETO_OPAQUE, &box, "boxed", 5, nullptr);
    // A 2 x 2 bitmap, stretched.
    struct {
        BITMAPINFOHEADER header;
        // The pixels follow the header directly. That lets the header's address be passed as a
        // BITMAPINFO with no colour table, which a 32-bit BI_RGB bitmap does not need.
        std::uint32_t pixels[4];
    } dib{};
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.header.biWidth = 2;
    // A positive height stores rows bottom-up, so pixels[0] and pixels[1] form the bottom row.
    dib.header.biHeight = 2;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = 32;
    dib.header.biCompression = BI_RGB;
    dib.pixels[0] = 0x00FF0000;
    dib.pixels[1] = 0x0000FF00;
    dib.pixels[2] = 0x000000FF;
    dib.pixels[3] = 0x00FFFFFF;
    StretchDIBits(dc, 850, 550, 100, 100, 0, 0, 2, 2, dib.pixels, reinterpret_cast<BITMAPINFO*>(&dib.header),
                  DIB_RGB_COLORS, SRCCOPY);
    RestoreDC(dc, -1);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    DeleteEnhMetaFile(metafile);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(font);
    return QFile::exists(path);
}

// Tiles the 640 x 480 device area with side x side cells, each with a brush of its own, so the
// record count grows with side squared.
bool writeHeavyTestEmf(const QString& path, int side) {
    const RECT frame{0, 0, 20000, 15000};
    const QByteArray name = QFile::encodeName(path);
    HDC dc = CreateEnhMetaFileA(0, name.constData(), &frame, "framella tests\0heavy\0");
    if (!dc)
        return false;
    // 3.2 device units per mm on libEMF's reference device: 640 x 480 for the frame.
    const int w = 640;
    const int h = 480;
    SelectObject(dc, GetStockObject(NULL_PEN));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The shade stays in 96..255. For x = 1 and y = 2, it is 96 + 33 = 129.
            const int shade = 96 + (x * 7 + y * 13) % 160;
            HBRUSH brush = CreateSolidBrush(x < side / 2 ? RGB(0, shade / 3, shade) : RGB(shade, shade / 3, 0));
            // The previous brush is put back before DeleteObject, because GDI does not delete an
            // object that is still selected into a device.
            HGDIOBJ before = SelectObject(dc, brush);
            // Each cell reaches one unit past the next cell's start, so truncation in x * w / side
            // leaves no gap. With side = 3, the first column spans 0..214 and the second starts at
            // 213.
            Rectangle(dc, x * w / side, y * h / side, (x + 1) * w / side + 1, (y + 1) * h / side + 1);
            SelectObject(dc, before);
            DeleteObject(brush);
        }
    }
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    DeleteEnhMetaFile(metafile);
    return QFile::exists(path);
}
