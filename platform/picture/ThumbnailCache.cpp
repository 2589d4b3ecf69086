// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/ThumbnailCache.h"

#include <QColorSpace>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>

namespace picture {
namespace {

constexpr int kNormalSide = 128;
constexpr int kLargeSide = 256;
constexpr int kPngQuality = 80; // Qt's scale: 100 stores, 0 packs hardest

// Our entries name their colours; one of ours that does not was made before pictures were converted
// from their colour profiles, and is made again.
const QString kSoftwareKey = QStringLiteral("Software");
const QString kSoftware = QStringLiteral("framella");
const QString kColoursKey = QStringLiteral("X-Framella::Colours");
const QString kColours = QStringLiteral("sRGB");

QString uriOf(const QString& file) {
    return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded());
}

QString mtimeText(const QDateTime& modified) {
    return QString::number(modified.toSecsSinceEpoch());
}

/// Creates a folder and its missing parents as private folders (only the owner may enter).
bool makePrivateFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (!makePrivateFolder(info.absolutePath()))
        return false;
    if (!QDir().mkdir(path) && !QFileInfo(path).isDir())
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

ThumbnailCache::ThumbnailCache(QString root) : m_root(std::move(root)) {}

QString ThumbnailCache::defaultRoot() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/thumbnails");
}

int ThumbnailCache::flavourSide(QSize box) {
    const int side = std::max(box.width(), box.height());
    if (side <= kNormalSide)
        return kNormalSide;
    if (side <= kLargeSide)
        return kLargeSide;
    return 0;
}

QString ThumbnailCache::entryPath(const QString& file, int side) const {
    const QByteArray hash = QCryptographicHash::hash(uriOf(file).toUtf8(), QCryptographicHash::Md5).toHex();
    const QString flavour = side == kLargeSide ? QStringLiteral("large") : QStringLiteral("normal");
    return m_root + QLatin1Char('/') + flavour + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".png");
}

std::optional<ThumbnailCache::Entry> ThumbnailCache::read(const QString& file, const QDateTime& modified,
                                                          int side) const {
    if (side != kNormalSide && side != kLargeSide)
        return std::nullopt;
    // The text chunks are read from the image: the reader's own text look-up splits keys at the
    // first colon, and every key here has two.
    QImageReader reader(entryPath(file, side), "png");
    reader.setDecideFormatFromContent(false);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.width() > side || stored.height() > side)
        return std::nullopt;
    Entry entry;
    entry.image = reader.read();
    if (entry.image.isNull())
        return std::nullopt; // damaged
    if (entry.image.text(QStringLiteral("Thumb::URI")) != uriOf(file) ||
        entry.image.text(QStringLiteral("Thumb::MTime")) != mtimeText(modified))
        return std::nullopt;
    if (entry.image.text(kSoftwareKey) == kSoftware && entry.image.text(kColoursKey) != kColours)
        return std::nullopt;
    // Thumbnails are sRGB; gamma chunks a writer added change nothing.
    entry.image.setColorSpace(QColorSpace());
    entry.pictureSize = QSize(entry.image.text(QStringLiteral("Thumb::Image::Width")).toInt(),
                              entry.image.text(QStringLiteral("Thumb::Image::Height")).toInt());
    entry.mimeType = entry.image.text(QStringLiteral("Thumb::Mimetype"));
    return entry;
}

bool ThumbnailCache::write(const QString& file, const QDateTime& modified, int side, const Entry& entry) const {
    if ((side != kNormalSide && side != kLargeSide) || entry.image.isNull())
        return false;
    QImage image = entry.image;
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.setText(QStringLiteral("Thumb::URI"), uriOf(file));
    image.setText(QStringLiteral("Thumb::MTime"), mtimeText(modified));
    if (entry.pictureSize.isValid()) {
        image.setText(QStringLiteral("Thumb::Image::Width"), QString::number(entry.pictureSize.width()));
        image.setText(QStringLiteral("Thumb::Image::Height"), QString::number(entry.pictureSize.height()));
    }
    if (!entry.mimeType.isEmpty())
        image.setText(QStringLiteral("Thumb::Mimetype"), entry.mimeType);
    image.setText(kSoftwareKey, kSoftware);
    image.setText(kColoursKey, kColours);
    image.setColorSpace(QColorSpace()); // no profile chunk: the pixels are sRGB

    const QString target = entryPath(file, side);
    const QString folder = QFileInfo(target).absolutePath();
    if (!makePrivateFolder(folder))
        return false;
    // Written beside the entry (the same file system) and renamed over it in one step.
    QTemporaryFile temporary(folder + QStringLiteral("/.framella-XXXXXX.png"));
    if (!temporary.open())
        return false;
    QImageWriter writer(&temporary, "png");
    // A light compression: a 256-pixel entry takes 3 ms instead of 14 (as long as decoding the
    // photo at 1/8) and comes out about a sixth larger.
    writer.setQuality(kPngQuality);
    if (!writer.write(image) || !temporary.flush())
        return false;
    temporary.close();
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    temporary.setAutoRemove(false);
    return true;
}

} // namespace picture
