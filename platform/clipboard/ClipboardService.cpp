// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/clipboard/ClipboardService.h"

#include "common/AppError.h"
#include "platform/picture/Metafile.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace clipboard {

namespace {

const QString kSource = QStringLiteral("Clipboard");

// Writes the PNG into an in-memory buffer. A failed encode throws rather than returning empty
// bytes, so no empty PNG entry is ever put on the clipboard.
QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw AppError(errors::kOutOfMemory, QStringLiteral("The picture could not be converted to PNG."), kSource);
    return bytes;
}

// Throws when the full decode yields a null image, so neither path below can put an empty bitmap
// on the clipboard.
QImage checkedFullImage(const Picture& picture) {
    QImage image = picture.fullImage();
    if (image.isNull())
        throw AppError(errors::kInvalidPicture, QStringLiteral("The picture could not be fully decoded."), kSource);
    return image;
}

} // namespace

std::unique_ptr<QMimeData> pictureMimeData(const Picture& picture) {
    if (picture.kind() == PictureKind::Metafile) {
        // Only a metafile that has non-empty EMF bytes takes this path. Any other metafile falls
        // through to the plain bitmap copy below, like a bitmap picture.
        if (const auto metafile = picture::metafileData(picture); metafile && !metafile->emf.isEmpty()) {
            auto data = std::make_unique<QMimeData>();
            // The same EMF bytes go under both MIME names, so a reader asking for either type
            // finds them.
            data->setData(kEmfMimeType, metafile->emf);
            data->setData(kXEmfMimeType, metafile->emf);
            // Programs that take only bitmaps get the drawing rendered at its natural size.
            data->setData(QStringLiteral("image/png"), pngBytes(checkedFullImage(picture)));
            return data;
        }
    }
    return imageMimeData(checkedFullImage(picture));
}

std::unique_ptr<QMimeData> imageMimeData(const QImage& image) {
    if (image.isNull())
        throw AppError(errors::kInvalidPicture, QStringLiteral("There is no picture to copy."), kSource);
    auto data = std::make_unique<QMimeData>();
    // The platform clipboard offers an image in every format Qt can write (image/png, image/bmp...).
    data->setImageData(image);
    return data;
}

void QtClipboardService::setContents(std::unique_ptr<QMimeData> contents) {
    QClipboard* board =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    if (!board)
        throw AppError(errors::kOutOfMemory, QStringLiteral("The desktop offers no clipboard."), kSource);
    board->clear();
    // QClipboard takes ownership of the mime data, so the unique_ptr gives it up here instead of
    // deleting it.
    board->setMimeData(contents.release());
}

void copyPicture(ClipboardService& clipboard, const Picture& picture) {
    clipboard.setContents(pictureMimeData(picture));
}

void copyImage(ClipboardService& clipboard, const QImage& image) {
    clipboard.setContents(imageMimeData(image));
}

} // namespace clipboard
