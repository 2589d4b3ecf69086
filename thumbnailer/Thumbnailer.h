// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class PictureLoader;

namespace thumbnailer {

/// What a thumbnail factory asks for: `-s SIZE INPUT OUTPUT`.
struct Request {
    int size = 128; ///< px, the box the thumbnail fits into
    QString input;
    QString output;
};

/// Largest box accepted, px (the desktop's largest thumbnail flavour is 1024).
inline constexpr int kMaxSize = 2048;
/// Largest input file read, bytes.
inline constexpr std::int64_t kMaxInputBytes = std::int64_t{256} << 20;

/// Reads `-s SIZE INPUT OUTPUT` (`--size` too; SIZE may also come joined, `-s128`, `--size=128`).
/// Returns nothing and says why in `error` for anything else.
std::optional<Request> parseArguments(const QStringList& arguments, QString* error);

/// The thumbnail's size in px for a picture of `picture` px in a `box` x `box` square: the picture
/// fitted with its shape kept, never grown unless `scalable` (a metafile draws at any size), at
/// least 1 x 1.
QSize thumbnailSize(QSizeF picture, int box, bool scalable);

/// The thumbnail image of the picture at `path`, or the reason there is none. Only regular files
/// up to kMaxInputBytes are read. Never throws.
struct Rendered {
    QImage image;
    QString error;
};
Rendered renderThumbnail(const PictureLoader& loader, const QString& path, int box);

/// Writes `image` as a PNG at `path` through a temporary file in the same folder renamed over it, so
/// `path` holds a whole PNG or is left as it was. Returns the reason when it fails.
QString writePngAtomically(const QImage& image, const QString& path);

/// Limits for this process: address space (bytes), processor time (s) and wall-clock time (s). When
/// the time runs out the process removes the temporary file of writePngAtomically, if any, and
/// exits with status 3; running out of memory makes decoding fail with an error.
void limitProcess(std::uint64_t addressSpaceBytes, unsigned cpuSeconds, unsigned wallSeconds);

} // namespace thumbnailer
