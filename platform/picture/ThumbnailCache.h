// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace picture {

/// The desktop's shared thumbnail cache: `$XDG_CACHE_HOME/thumbnails/normal` (128 pixels) and
/// `large` (256 pixels), one PNG per picture named after the MD5 of the file's URI, carrying the
/// URI and the file's modification time. Entries for a file that changed since, and entries that
/// do not read, count as missing and are replaced. Writes go to a temporary file that is renamed
/// over the entry, so a reader never sees half a file. Entries hold sRGB pixels: ours say so, and an
/// entry of ours from before pictures were colour-managed counts as stale. Thread-safe (no state of
/// its own).
class ThumbnailCache {
public:
    /// The cache under `root` (normally `$XDG_CACHE_HOME/thumbnails`, or ~/.cache/thumbnails).
    explicit ThumbnailCache(QString root = defaultRoot());

    static QString defaultRoot();

    /// A cached thumbnail and what its entry says about the picture.
    struct Entry {
        QImage image;      ///< null in a record (readRecord)
        QSize pictureSize; ///< upright pixels of the picture itself
        QString mimeType;
        QSize storedSize; ///< pixels of the stored thumbnail (read and readRecord fill it in)
    };

    /// The side of the flavour that holds thumbnails of `box` pixels (128 or 256), or 0 when
    /// neither is large enough.
    static int flavourSide(QSize box);
    /// The entry's file for a picture file and a flavour side.
    QString entryPath(const QString& file, int side) const;

    /// The thumbnail of `file` (last modified at `modified`) in the flavour of `side`, if a current
    /// and readable one is stored.
    std::optional<Entry> read(const QString& file, const QDateTime& modified, int side) const;
    /// What read() would say of the entry without its pixels (a null image): from the entry's
    /// header and the text before its image data, a fraction of the work of decoding it. Nothing
    /// when the entry is missing, stale or holds its text after the image data (some writers put
    /// it there); a damaged image shows only when it is read.
    std::optional<Entry> readRecord(const QString& file, const QDateTime& modified, int side) const;
    /// Stores a thumbnail (shrunk to the flavour's box when larger). Failures are silent: the
    /// cache only ever holds copies. Returns whether the entry was written.
    bool write(const QString& file, const QDateTime& modified, int side, const Entry& entry) const;

private:
    QString m_root;
};

} // namespace picture
