// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/ThumbnailCache.h"

#include <QColorSpace>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>
#include <QUrl>

#include <QtEndian>

#include <cstdio>
#include <cstring>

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

/// What an entry's text says of it, if it is a current entry for `uri` and `mtime` (not yet its
/// sizes). `text` gives a key's value (empty when missing).
template <typename Text>
std::optional<ThumbnailCache::Entry> currentEntry(const Text& text, const QString& uri, const QString& mtime) {
    if (text(QStringLiteral("Thumb::URI")) != uri || text(QStringLiteral("Thumb::MTime")) != mtime)
        return std::nullopt;
    if (text(kSoftwareKey) == kSoftware && text(kColoursKey) != kColours)
        return std::nullopt;
    ThumbnailCache::Entry entry;
    entry.pictureSize = QSize(text(QStringLiteral("Thumb::Image::Width")).toInt(),
                              text(QStringLiteral("Thumb::Image::Height")).toInt());
    entry.mimeType = text(QStringLiteral("Thumb::Mimetype"));
    return entry;
}

/// How much of an entry readRecord reads: its header and text come first, in a few hundred bytes.
constexpr qint64 kRecordBytes = 64 * 1024;

/// The text chunks of a PNG before its image data, and the size its header gives; nothing when the
/// bytes are not a PNG or end before the image data begins.
struct PngHead {
    QSize size;
    QHash<QString, QString> text;
};

std::optional<PngHead> readPngHead(const QByteArray& bytes) {
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 8 || std::memcmp(bytes.constData(), kSignature, 8) != 0)
        return std::nullopt;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype end = bytes.size();
    PngHead head;
    for (qsizetype at = 8; at + 8 <= end;) {
        const quint32 length = qFromBigEndian<quint32>(data + at);
        const QByteArray type(bytes.constData() + at + 4, 4);
        const qsizetype body = at + 8;
        if (length > static_cast<quint32>(end - body))
            return std::nullopt; // the chunk runs past what was read (or past the file)
        const QByteArray content = QByteArray::fromRawData(bytes.constData() + body, length);
        if (type == "IHDR") {
            if (length < 8)
                return std::nullopt;
            head.size = QSize(static_cast<int>(qFromBigEndian<quint32>(data + body)),
                              static_cast<int>(qFromBigEndian<quint32>(data + body + 4)));
        } else if (type == "IDAT") {
            if (!head.size.isValid())
                return std::nullopt;
            return head;
        } else if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            const qsizetype nul = content.indexOf('\0');
            if (nul <= 0)
                return std::nullopt;
            const QString key = QString::fromLatin1(content.left(nul));
            QByteArray value = content.mid(nul + 1);
            bool utf8 = false;
            bool compressed = false;
            if (type == "zTXt") {
                compressed = true;
                value = value.mid(1); // the compression method
            } else if (type == "iTXt") {
                // Compression flag and method, the language and the translated key, then the text.
                if (value.size() < 2)
                    return std::nullopt;
                compressed = value.at(0) != 0;
                const qsizetype language = value.indexOf('\0', 2);
                const qsizetype translated = language < 0 ? -1 : value.indexOf('\0', language + 1);
                if (translated < 0)
                    return std::nullopt;
                value = value.mid(translated + 1);
                utf8 = true;
            }
            if (compressed) {
                // qUncompress wants the size first; it grows its buffer when the guess is short.
                QByteArray framed(4, Qt::Uninitialized);
                qToBigEndian<quint32>(static_cast<quint32>(std::max<qsizetype>(256, value.size() * 8)), framed.data());
                value = qUncompress(framed + value);
                if (value.isNull())
                    return std::nullopt;
            }
            head.text.insert(key, utf8 ? QString::fromUtf8(value) : QString::fromLatin1(value));
        }
        at = body + length + 4; // and the check sum
    }
    return std::nullopt;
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
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt; // damaged
    auto entry =
        currentEntry([&image](const QString& key) { return image.text(key); }, uriOf(file), mtimeText(modified));
    if (!entry)
        return std::nullopt;
    // Thumbnails are sRGB; gamma chunks a writer added change nothing.
    image.setColorSpace(QColorSpace());
    entry->storedSize = image.size();
    entry->image = std::move(image);
    return entry;
}

std::optional<ThumbnailCache::Entry> ThumbnailCache::readRecord(const QString& file, const QDateTime& modified,
                                                                int side) const {
    if (side != kNormalSide && side != kLargeSide)
        return std::nullopt;
    QFile stored(entryPath(file, side));
    if (!stored.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<PngHead> head = readPngHead(stored.read(kRecordBytes));
    if (!head || head->size.isEmpty() || head->size.width() > side || head->size.height() > side)
        return std::nullopt;
    auto entry =
        currentEntry([&head](const QString& key) { return head->text.value(key); }, uriOf(file), mtimeText(modified));
    if (entry)
        entry->storedSize = head->size;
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
