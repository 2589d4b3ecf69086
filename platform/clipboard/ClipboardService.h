// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Picture.h"

#include <QImage>

#include <memory>

class QMimeData;

namespace clipboard {

/// MIME types a metafile goes on the clipboard as, besides its PNG rendering.
inline const QString kEmfMimeType = QStringLiteral("image/emf");
inline const QString kXEmfMimeType = QStringLiteral("image/x-emf");

/// The clipboard contents for a whole picture in its own kind: a bitmap as an image at its full
/// size (every image type the desktop offers, PNG among them); a metafile as its own EMF bytes plus
/// a PNG rendering at its natural size. Throws AppError when the picture cannot be fully decoded.
std::unique_ptr<QMimeData> pictureMimeData(const Picture& picture);

/// The clipboard contents for an image exactly as given (the thumbnail as drawn). Throws AppError
/// for a null image.
std::unique_ptr<QMimeData> imageMimeData(const QImage& image);

/// The desktop's clipboard. Created in main and passed to whoever copies; GUI thread only.
class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    /// Empties the clipboard and puts `contents` on it. Throws AppError when there is no clipboard.
    virtual void setContents(std::unique_ptr<QMimeData> contents) = 0;
};

/// The real clipboard of the running Qt application, readable by the other programs of the desktop.
class QtClipboardService final : public ClipboardService {
public:
    void setContents(std::unique_ptr<QMimeData> contents) override;
};

/// Empties the clipboard and puts the whole picture on it (see pictureMimeData).
void copyPicture(ClipboardService& clipboard, const Picture& picture);
/// Empties the clipboard and puts the image on it as a bitmap.
void copyImage(ClipboardService& clipboard, const QImage& image);

} // namespace clipboard
