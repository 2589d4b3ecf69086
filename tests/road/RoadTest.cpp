// SPDX-License-Identifier: GPL-2.0-or-later
// Every picture of tests/road/pictures.tsv down every road a user takes to it: a folder load into
// the real thumbnail list with the real loader, the preview and properties windows, the clipboard
// and a print job on the private CUPS server (run_with_cups.sh). Each view is held to how an outside
// reader shows the same file; the grid and the preview are drawn a second time from the outside
// reader's pixels through the very same list and windows, so what is compared is the decoding alone.
#include "common/AppError.h"
#include "common/ErrorReport.h"
#include "framella/printing/PrintJob.h"
#include "framella/shell/frmBrowser.h"
#include "framella/thumbnails/ctlThumbNailList.h"
#include "framella/viewing/ctlImagePreview.h"
#include "framella/viewing/frmImagePreview.h"
#include "framella/viewing/frmImageProperties.h"
#include "platform/clipboard/ClipboardService.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/ImagePicture.h"
#include "platform/printer/CupsPrinterService.h"
#include "tests/printing/CupsJobs.h"
#include "tests/road/RoadPictures.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Printed pages are rendered at this resolution; a picture printed at one inch per kPaperDpi of its
// pixels comes back at its own size.
constexpr int kPaperDpi = 50;

/// Where the printed picture differs from the picture more than printing may make it. The way to
/// paper stores opaque pictures as JPEG and renders the page again, which moves detail by a few
/// pixels and blurs sharp colour edges, but never shifts a flat colour: the mean of every 4 x 4
/// block must match the picture's within `tolerance` and 6 levels of rounding, plus as much as the
/// picture itself varies within 4 pixels of the block. Flat pictures are held exactly; a picture
/// turned, shifted, missing or in the wrong colours differs far more than it varies locally.
QString paperDifference(const QImage& printed, const QImage& picture, int tolerance) {
    if (printed.size() != picture.size())
        return QStringLiteral("the sizes differ");
    constexpr int kBlock = 4;
    constexpr int kReach = 4;
    constexpr int kRounding = 6;
    const auto mean = [](const QImage& image, const QRect& area, int channel) {
        double sum = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                sum += channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p);
            }
        return sum / (area.width() * area.height());
    };
    for (int by = 0; by < picture.height(); by += kBlock)
        for (int bx = 0; bx < picture.width(); bx += kBlock) {
            const QRect block = QRect(bx, by, kBlock, kBlock) & picture.rect();
            const QRect around = block.adjusted(-kReach, -kReach, kReach, kReach) & picture.rect();
            for (int c = 0; c < 3; ++c) {
                const double expected = mean(picture, block, c);
                double varies = 0;
                for (int y = around.top(); y <= around.bottom(); ++y)
                    for (int x = around.left(); x <= around.right(); ++x) {
                        const QRgb p = picture.pixel(x, y);
                        const int v = c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p);
                        varies = std::max(varies, std::abs(v - expected));
                    }
                const double got = mean(printed, block, c);
                if (std::abs(got - expected) > tolerance + kRounding + varies)
                    return QStringLiteral("the block at (%1, %2) has %3 %4 where the picture has %5 (it varies by %6 "
                                          "around it)")
                        .arg(bx)
                        .arg(by)
                        .arg(QStringList{QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")}[c])
                        .arg(got, 0, 'f', 1)
                        .arg(expected, 0, 'f', 1)
                        .arg(varies, 0, 'f', 1);
            }
        }
    return {};
}

/// Answers every file with the picture an outside reader made of it, the way the real loader answers
/// a picture smaller than a thumbnail: the picture and its whole image.
class OutsideReaderLoader final : public PictureLoader {
public:
    void add(const QString& path, const QImage& image) { m_images[path] = image; }
    PicturePtr LoadPicture(const QString& path) const override {
        const auto it = m_images.find(path);
        if (it == m_images.end())
            throw AppError(errors::kInvalidPicture, QStringLiteral("no outside reading of ") + path);
        return ImagePicture::make(it->second);
    }
    PictureThumbnail LoadThumbnail(const QString& path, QSize) const override {
        PicturePtr picture = LoadPicture(path);
        return {picture, picture->fullImage()};
    }

private:
    std::map<QString, QImage> m_images;
};

class AnsweringReporter final : public ErrorReporter {
public:
    bool askContinue(const QString&, const QString& text) override {
        reports << text;
        return true;
    }
    QStringList reports;
};

/// The picture surface of a preview window showing `picture` at zoom 100, as it is on screen.
QImage previewOf(const PicturePtr& picture) {
    auto* window = new frmImagePreview; // it deletes itself when closed, as the command's windows do
    window->ShowPreview(picture);
    const ctlImagePreview& preview = *window->preview();
    const QImage frame = preview.frameWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto& s = preview.surface();
    const QImage surface = frame.copy(QRectF(s.left, s.top, s.width, s.height).toAlignedRect());
    window->close();
    return surface;
}

/// The picture as the clipboard gives it to another program: the PNG that the desktop's clipboard
/// offers for "image/png", read back by Pillow.
QImage clipboardPngOf(const Picture& picture, const QString& folder, QString* why) {
    clipboard::QtClipboardService service;
    clipboard::copyPicture(service, picture);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage()) {
        *why = QStringLiteral("no picture on the clipboard");
        return {};
    }
    const QString png = QDir(folder).filePath(QStringLiteral("clipboard.png"));
    QImageWriter writer(png, "png");
    if (!writer.write(qvariant_cast<QImage>(data->imageData()))) {
        *why = writer.errorString();
        return {};
    }
    road::RoadPicture pasted;
    pasted.file = png;
    return road::outsideRendering(pasted, QStringLiteral("pillow"), why);
}

class Road : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("CUPS_SERVER")) << "run through run_with_cups.sh";
        m_pictures = road::roadPictures();
        ASSERT_FALSE(m_pictures.empty());
        for (const road::RoadPicture& p : m_pictures) {
            const QString copy = m_folder.filePath(p.name());
            ASSERT_FALSE(QFileInfo::exists(copy)) << "two pictures named " << p.name().toStdString();
            ASSERT_TRUE(QFile::copy(p.path(), copy));
            QString why;
            const QImage theirs = road::outsideRendering(p, p.readers.front(), &why);
            ASSERT_FALSE(theirs.isNull()) << p.file.toStdString() << ": " << why.toStdString();
            m_outside->add(copy, theirs);
        }
    }

    const road::RoadPicture& pictureNamed(const QString& name) const {
        for (const road::RoadPicture& p : m_pictures)
            if (p.name() == name)
                return p;
        throw std::runtime_error("no picture " + name.toStdString());
    }

    std::vector<road::RoadPicture> m_pictures;
    QTemporaryDir m_folder;
    QTemporaryDir m_work;
    std::shared_ptr<OutsideReaderLoader> m_outside = std::make_shared<OutsideReaderLoader>();
    // The desktop's thumbnail cache of the test's own: the road of a first visit.
    std::shared_ptr<FilePictureLoader> m_loader = std::make_shared<FilePictureLoader>(
        std::make_shared<picture::PixelCache>(), picture::DecodeLimits{},
        std::make_shared<picture::ThumbnailCache>(m_work.filePath(QStringLiteral("cache/thumbnails"))));
    AnsweringReporter m_reporter;
};

} // namespace

TEST_F(Road, EveryPictureLooksTheSameInTheGridThePreviewTheClipboardAndOnPaper) {
    // The folder as a user opens it: every picture is listed and none is refused.
    ctlThumbNailList grid(m_loader, m_reporter);
    ctlThumbNailList outsideGrid(m_outside, m_reporter);
    for (ctlThumbNailList* list : {&grid, &outsideGrid}) {
        list->resize(417, 317);
        list->ReadProperties(ctlThumbNailList::BrowserProperties());
        try {
            ASSERT_TRUE(list->LoadPicturesFromPath(m_folder.path(), frmBrowser::kPattern));
        } catch (const AppError& e) {
            FAIL() << "the grid refuses pictures: " << e.description().toStdString();
        }
        ASSERT_EQ(list->ItemCount(), static_cast<int>(m_pictures.size()));
    }
    EXPECT_TRUE(m_reporter.reports.isEmpty()) << m_reporter.reports.join(QLatin1Char('\n')).toStdString();

    printer::CupsPrinterService printers;
    for (int i = 1; i <= grid.ItemCount(); ++i) {
        const ThumbNailCell& cell = *grid.Item(i);
        const road::RoadPicture& p = pictureNamed(cell.FileName());
        SCOPED_TRACE(p.file.toStdString() + " (" + p.what.toStdString() + ")");
        const ThumbNailCell& outsideCell = *outsideGrid.Item(i);
        ASSERT_EQ(outsideCell.FileName(), cell.FileName());
        ASSERT_TRUE(cell.Picture());
        const QImage theirs = outsideCell.Picture()->fullImage();

        // The grid's cell and the preview: drawn by the same code from both decodings, so the
        // table's tolerance holds, and one level more for the rounding of smooth scaling.
        const road::Difference inGrid = road::difference(cell.pictureImage(), outsideCell.pictureImage());
        EXPECT_LE(inGrid.largest, p.tolerance + 1) << "grid: " << inGrid.describe().toStdString();
        const road::Difference inPreview =
            road::difference(previewOf(cell.Picture()), previewOf(outsideCell.Picture()));
        EXPECT_LE(inPreview.largest, p.tolerance + 1) << "preview: " << inPreview.describe().toStdString();

        auto* properties = new frmImageProperties;
        properties->ShowProperties(cell.Picture(), cell.FilePath());
        EXPECT_EQ(properties->txtWidth()->text(), QString::number(theirs.width()));
        EXPECT_EQ(properties->txtHeight()->text(), QString::number(theirs.height()));
        properties->close();

        QString why;
        const QImage pasted = clipboardPngOf(*cell.Picture(), m_work.path(), &why);
        ASSERT_FALSE(pasted.isNull()) << why.toStdString();
        const road::Difference onClipboard = road::difference(pasted, theirs);
        EXPECT_LE(onClipboard.largest, p.tolerance) << "clipboard: " << onClipboard.describe().toStdString();

        // On paper: one picture pixel to one pixel of the page rendered at 50 dpi, at one inch from
        // the top and the left edge, over white paper.
        printing::PageFields fields;
        fields.marginLeft = fields.marginTop = QStringLiteral("1");
        fields.pictureWidth = QString::number(theirs.width() / double(kPaperDpi));
        fields.pictureHeight = QString::number(theirs.height() / double(kPaperDpi));
        fields.colour = true;
        const cupsjobs::Printed printed =
            cupsjobs::waitForJob(printing::printImage(printers, fields, QStringLiteral("FramellaPDF"), cell.Picture()));
        ASSERT_FALSE(printed.pdf.isEmpty());
        const QImage page = cupsjobs::renderPage(printed.pdf, m_work.path(), kPaperDpi);
        const QImage onPaper = page.copy(kPaperDpi, kPaperDpi, theirs.width(), theirs.height());
        const QString paperFault = paperDifference(onPaper, road::over(theirs, Qt::white), p.tolerance);
        EXPECT_TRUE(paperFault.isEmpty()) << "paper: " << paperFault.toStdString();
    }
}
