// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/viewing/ctlImagePreview.h"
#include "framella/viewing/frmImagePreview.h"
#include "framella/viewing/frmImageProperties.h"
#include "framella/widgets/ctlWindowFrame.h"

#include "common/Units.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/ImagePicture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Tests the preview and properties windows through their public accessors. Each test builds a
// window, calls ShowPreview or ShowProperties, and checks size, geometry, zoom, scroll bars, text
// boxes or caption boxes. Several windows are open at once to show that the zoom and contents of
// one never reach another. Closing uses close or Escape, followed by ASSERT_SOON on a QPointer,
// which turns null once the window object is destroyed. A missing file is made by loading a
// picture from a temporary file and then removing it. filled makes solid RGB32 images for pictures
// that need no file.
QImage filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(PreviewWindow, OpensAtItsSizeFilledByThePreviewAndAnyNumberAreIndependent) {
    // QPointer is used so the test can see the window being destroyed after close, which the
    // ASSERT_SOON below relies on.
    QPointer<frmImagePreview> first = new frmImagePreview;
    QPointer<frmImagePreview> second = new frmImagePreview;
    // ShowPreview also shows the window, as the isVisible checks expect.
    first->ShowPreview(ImagePicture::make(filled(1000, 750, Qt::red)));
    second->ShowPreview(ImagePicture::make(filled(200, 100, Qt::blue)));
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(first->windowTitle(), "Preview");
    // The preview covers the whole client area, so its geometry is the window's size at origin 0,
    // 0.
    EXPECT_EQ(first->size(), QSize(683, 508));
    EXPECT_EQ(first->preview()->geometry(), QRect(0, 0, 683, 508));
    EXPECT_EQ(first->preview()->BackColor(), 0x00FFFFFFu);
    EXPECT_EQ(first->preview()->Zoom(), 100);
    // The surface is 1001 wide, not 1000, because it is sized from the picture's HIMETRIC size.
    // The properties test shows the same gain on converting back, where 1600 pixels count as
    // 1601.25.
    EXPECT_EQ(first->preview()->surface().width, 1001);

    // Zooming the first preview to 400% must leave the second at 100% with its 200-pixel surface,
    // so zoom is held per window.
    first->preview()->SetZoom(400);
    EXPECT_EQ(second->preview()->Zoom(), 100);
    EXPECT_EQ(second->preview()->surface().width, 200);

    // After a resize the preview follows the new client size exactly.
    first->resize(300, 200);
    EXPECT_EQ(first->preview()->geometry(), QRect(0, 0, 300, 200));
    // The 1 by 1 size and the minimise and restore steps have no expectations; they only check
    // that the layout copes with degenerate sizes.
    first->resize(1, 1);
    first->showMinimized();
    first->showNormal();

    first->close();
    ASSERT_SOON(first.isNull());
    EXPECT_TRUE(second->isVisible()) << "closing one window leaves the other";
    // The second window is made active before Escape is sent, as it would be under a user's focus.
    QApplication::setActiveWindow(second);
    QTest::keyClick(second, Qt::Key_Escape);
    ASSERT_SOON(second.isNull()); // Escape closes the preview
}

// A 1600 by 1200 picture whose file is removed after loading must show a message naming the file,
// and its scroll bars and cursor must stay idle through zoom, resize and input.
TEST(PreviewWindow, APictureWhoseFileHasGoneShowsWhyWithNothingToScroll) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone.png"));
    ASSERT_TRUE(filled(1600, 1200, Qt::darkGreen).save(path));
    FilePictureLoader loader;
    const PicturePtr picture = loader.LoadPicture(path);
    // The file is removed only after loading, so the picture still exists but its file is gone
    // when the window draws it.
    ASSERT_TRUE(QFile::remove(path));

    QPointer<frmImagePreview> window = new frmImagePreview;
    window->ShowPreview(picture);
    // Waiting for exposure lets the window paint before the message is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ctlImagePreview* p = window->preview();
    EXPECT_TRUE(p->frameMessage().contains(QStringLiteral("gone.png"))) << p->frameMessage().toStdString();
    // 1600 x 1200 is larger than the window: without the message both bars would scroll.
    EXPECT_GT(p->surface().width, p->frameSize().width());
    // barsIdle checks that both bars are disabled and the frame keeps the arrow cursor; when names
    // the state for the failure message.
    const auto barsIdle = [&](const char* when) {
        EXPECT_FALSE(p->horizontalBar()->isEnabled()) << when;
        EXPECT_FALSE(p->verticalBar()->isEnabled()) << when;
        EXPECT_EQ(p->frameWidget()->cursor().shape(), Qt::ArrowCursor) << when;
    };
    barsIdle("shown");
    // Zooming to 400% and shrinking to 300 by 200 would each give something to scroll for a
    // drawable picture, so the bars must not come back on.
    p->SetZoom(400);
    barsIdle("zoomed");
    window->resize(300, 200);
    barsIdle("resized");

    // Neither dragging, the wheel nor the keys move anything behind the message.
    const preview::Surface before = p->surface();
    // The drag from (100, 80) to (40, 30) would move a scrollable view by 60 by 50 pixels.
    QTest::mousePress(p->frameWidget(), Qt::LeftButton, {}, QPoint(100, 80));
    QTest::mouseMove(p->frameWidget(), QPoint(40, 30));
    QTest::mouseRelease(p->frameWidget(), Qt::LeftButton, {}, QPoint(40, 30));
    p->setFocus();
    QTest::keyClick(p, Qt::Key_Right);
    QTest::keyClick(p, Qt::Key_PageDown);
    // left and top are compared with the snapshot taken before the drag and keys, so any scrolling
    // would show here.
    EXPECT_EQ(p->surface().left, before.left);
    EXPECT_EQ(p->surface().top, before.top);
    // The window was never closed, so it is deleted through the raw pointer QPointer holds.
    delete window.data();
}

// Checks the six text boxes for a real JPEG, a PCX file under a .jpg name, no file name and a bare
// name. It also checks a file that is not a picture and the fixed layout of the boxes.
TEST(PropertiesWindow, FillsItsBoxesFromThePictureAndItsFile) {
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("sea.jpg"));
    ASSERT_TRUE(filled(1600, 1000, Qt::darkCyan).save(jpeg, "JPEG"));
    // A PCX file named like a JPEG: the Type box says what the loader found, not the name.
    const QString pcx = dir.filePath(QStringLiteral("disguised.jpg"));
    // testDataPath gives the bundled PCX sample, copied under a misleading extension.
    ASSERT_TRUE(QFile::copy(testDataPath(QStringLiteral("pictures/rgb_24bit.pcx")), pcx));
    FilePictureLoader loader;

    // Each case holds what is passed to ShowProperties and the expected text of the path, file,
    // width, height, size and type boxes.
    struct Case {
        PicturePtr picture;
        QString fileName;
        QString path, file, width, height, size, type;
    };
    const PicturePtr sea = loader.LoadPicture(jpeg);
    const PicturePtr disguised = loader.LoadPicture(pcx);
    const QString folder = dir.path() + QLatin1Char('/');
    // Sizes come from fileSizeText of the actual file, since encoded byte counts are not fixed.
    // The PCX case's dimensions come from pixelText of its HIMETRIC size, so they do not depend on
    // the sample's pixel size.
    const Case cases[] = {
        // 1600 pixels count as 1601.25 and 1000 as 1000.78: rounded down.
        {sea, jpeg, folder, "sea.jpg", "1601", "1000", properties::fileSizeText(QFileInfo(jpeg).size()),
         "JPEG picture"},
        {disguised, pcx, folder, "disguised.jpg", properties::pixelText(disguised->widthHimetric()),
         properties::pixelText(disguised->heightHimetric()), properties::fileSizeText(QFileInfo(pcx).size()),
         "PCX picture"},
        // The mini preview passes no file name: the file's boxes stay empty.
        {sea, QString(), "", "", "1601", "1000", "", ""},
        // A bare name: no folder; a picture from memory has no file format.
        {ImagePicture::make(filled(10, 10, Qt::red)), "a.jpg", "", "a.jpg", "10", "10", "", ""},
    };
    // A new window for each case, deleted at the end of the loop, so no box text carries over
    // between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        auto* w = new frmImageProperties;
        w->ShowProperties(c.picture, c.fileName);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), "Properties");
        EXPECT_EQ(w->windowFrame()->caption(), "Properties");
        // The properties frame shows neither a maximize nor a minimize box.
        EXPECT_FALSE(w->windowFrame()->box(frame::BoxKind::Maximize)->isVisible());
        EXPECT_FALSE(w->windowFrame()->box(frame::BoxKind::Minimize)->isVisible());
        EXPECT_EQ(w->txtPath()->text(), c.path);
        EXPECT_EQ(w->txtFileName()->text(), c.file);
        EXPECT_EQ(w->txtWidth()->text(), c.width);
        EXPECT_EQ(w->txtHeight()->text(), c.height);
        EXPECT_EQ(w->txtSize()->text(), c.size);
        EXPECT_EQ(w->txtType()->text(), c.type);
        EXPECT_TRUE(w->txtPath()->isReadOnly());
        // Picture is compared as a shared pointer, so equality means the very object that was
        // passed in.
        EXPECT_EQ(w->preview()->Picture(), c.picture) << "the same picture object, never a copy";
        delete w;
    }

    // A file that could not be read as a picture: its folder, name and size, and why it shows no picture.
    {
        const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text is 20 characters long, which gives the "20 bytes" checked below.
        file.write("not a picture at all");
        file.close();
        frmImageProperties w;
        // With a null picture and an error text, the file boxes are still filled from the path,
        // while width, height and type stay empty.
        w.ShowProperties(nullptr, broken, QStringLiteral("Invalid picture: %1 (not a JPEG file)").arg(broken));
        EXPECT_EQ(w.txtPath()->text(), folder);
        EXPECT_EQ(w.txtFileName()->text(), "broken.jpg");
        EXPECT_EQ(w.txtSize()->text(), "20 bytes");
        EXPECT_EQ(w.txtWidth()->text(), "");
        EXPECT_EQ(w.txtType()->text(), "");
        EXPECT_TRUE(w.preview()->frameMessage().contains(QStringLiteral("(not a JPEG file)")));
        EXPECT_FALSE(w.preview()->horizontalBar()->isEnabled());
        EXPECT_FALSE(w.preview()->verticalBar()->isEnabled());
        // The message is what the frame shows: words (dark pixels) where a picture would be.
        const QImage shot = w.preview()->frameWidget()->grab().toImage();
        // Pixels with a grey level below 100 count as dark; more than 50 of them means text was
        // drawn, not a blank fill.
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 100;
        EXPECT_GT(dark, 50);
    }

    // Boxes at their places (twips / 15) under the 22-pixel caption bar.
    frmImageProperties w;
    // A null picture and empty name give empty boxes but still the full layout checked below.
    w.ShowProperties(nullptr, QString());
    EXPECT_EQ(w.size(), QSize(545, 232));
    EXPECT_EQ(w.windowFrame()->geometry(), QRect(0, 0, 545, 22));
    EXPECT_EQ(w.txtPath()->geometry(), QRect(264, 29, 273, 19));
    EXPECT_EQ(w.txtHeight()->geometry(), QRect(472, 77, 65, 19));
    EXPECT_EQ(w.txtType()->geometry(), QRect(264, 125, 273, 19));
    // The preview starts at y 24, two pixels under the 22-pixel bar.
    EXPECT_EQ(w.preview()->geometry(), QRect(8, 24, 209, 201));
    EXPECT_EQ(w.txtWidth()->text(), "");
}

// Checks fileSizeText and that two properties windows are independent. Below 1024 the text is a
// plain count with a singular for 1 and thousands separators. From 1024 up it is one decimal in
// KB, MB or GB plus the exact count: 1536 / 1024 = 1.5 KB, and 2517431 / 1048576 ≈ 2.40 MB.
TEST(PropertiesWindow, SizeTextsAndIndependentWindows) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } sizes[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {1023, "1,023 bytes"},
        {1536, "1.5 KB (1,536 bytes)"},
        {2517431, "2.4 MB (2,517,431 bytes)"},
        {std::int64_t{5} * 1024 * 1024 * 1024, "5.0 GB (5,368,709,120 bytes)"},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(properties::fileSizeText(s.bytes), s.text);

    // Both windows live on the stack and are destroyed at the end of the test without being
    // closed.
    frmImageProperties a;
    frmImageProperties b;
    a.ShowProperties(ImagePicture::make(filled(400, 300, Qt::red)), QStringLiteral("/p/a.png"));
    b.ShowProperties(ImagePicture::make(filled(40, 30, Qt::blue)), QStringLiteral("/p/b.png"));
    // Zooming a to 200% leaves b at 100%.
    a.preview()->SetZoom(200);
    EXPECT_EQ(b.preview()->Zoom(), 100);
    EXPECT_EQ(a.txtFileName()->text(), "a.png");
    EXPECT_EQ(b.txtFileName()->text(), "b.png");

    // Escape closes a properties window as its close box does; the other stays.
    QPointer<frmImageProperties> c = new frmImageProperties;
    // This window is made with new so that Escape can destroy it; QPointer c then turns null.
    c->ShowProperties(ImagePicture::make(filled(40, 30, Qt::green)), QStringLiteral("/p/c.png"));
    QApplication::setActiveWindow(c);
    QTest::keyClick(c, Qt::Key_Escape);
    ASSERT_SOON(c.isNull());
    // Window a was not affected by c closing.
    EXPECT_TRUE(a.isVisible());
}
