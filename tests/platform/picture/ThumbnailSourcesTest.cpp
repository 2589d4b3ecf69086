// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/ExifThumbnail.h"
#include "platform/picture/FilePictureLoader.h"
#include "platform/picture/FileReading.h"
#include "platform/picture/RasterDecoding.h"
#include "platform/picture/ThumbnailCache.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

using namespace picture;

namespace {

/// Left half `left`, right half `right`: turning the picture shows where its halves went.
QImage halves(QSize size, const QColor& left, const QColor& right) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(right);
    // The left half is width / 2 pixels. For an odd width the right half gets the extra column.
    QPainter(&image).fillRect(0, 0, size.width() / 2, size.height(), left);
    return image;
}

QByteArray jpegOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 95 keeps the flat colours close enough for near()'s default tolerance.
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

/// A JPEG with an EXIF block as cameras write it: IFD0 with the orientation, IFD1 pointing at an
/// embedded JPEG thumbnail.
QByteArray cameraJpeg(const QImage& picture, const QImage& thumbnail, int orientation) {
    const QByteArray thumb = jpegOf(thumbnail);
    // "II" marks a little-endian TIFF header. The next word is the offset of IFD0: 8, right after
    // this header.
    QByteArray tiff("II*\0", 4);
    const auto u16 = [&tiff](quint16 v) { tiff.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8)); };
    const auto u32 = [&](quint32 v) {
        u16(static_cast<quint16>(v & 0xFFFF));
        u16(static_cast<quint16>(v >> 16));
    };
    u32(8);
    u16(1); // IFD0: orientation
    // Tag 0x0112 is the orientation, type 3 (SHORT), count 1. Its 2-byte value is padded with a
    // zero to fill the 4-byte value field.
    u16(0x0112), u16(3), u32(1), u16(static_cast<quint16>(orientation)), u16(0);
    // The offset of IFD1: 8 header bytes, a 2-byte count, one 12-byte entry and this 4-byte link
    // give 8 + 2 + 12 + 4 = 26.
    u32(26);
    u16(2); // IFD1: the thumbnail
    // Tag 0x0201 gives the thumbnail's offset. IFD1 starts at 26 and holds a 2-byte count, two
    // 12-byte entries and a 4-byte link, so the thumbnail sits at 26 + 2 + 24 + 4 = 56.
    u16(0x0201), u16(4), u32(1), u32(56);
    u16(0x0202), u16(4), u32(1), u32(static_cast<quint32>(thumb.size()));
    // A next-IFD offset of 0 ends the chain. The thumbnail bytes are appended right here, at
    // offset 56.
    u32(0);
    tiff.append(thumb);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // A segment's big-endian length counts its own two length bytes, hence body.size() + 2.
    app1.append(static_cast<char>((body.size() + 2) >> 8)).append(static_cast<char>((body.size() + 2) & 0xFF));
    app1.append(body);
    QByteArray file = jpegOf(picture);
    // Position 2 is just after the JPEG's start-of-image marker, where the APP1 segment goes.
    file.insert(2, app1);
    return file;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // The QFile's destructor closes and flushes the file when the helper returns, before the
    // caller reads it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/// A PNG as its chunks (after the signature), to move and change them as other writers do.
struct PngChunk {
    QByteArray type;
    QByteArray data;
};

QList<PngChunk> chunksOf(const QByteArray& png) {
    QList<PngChunk> chunks;
    // Reading starts after the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, its
    // data and a 4-byte CRC, 12 + length bytes in all. The CRC is dropped because pngOf recomputes
    // it.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto length = static_cast<qsizetype>(qFromBigEndian<quint32>(png.constData() + at));
        chunks.append({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

QByteArray pngOf(const QList<PngChunk>& chunks) {
    // This is PNG's CRC-32, computed bit by bit with the reflected polynomial 0xEDB88320. 0u - (c
    // & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is XORed in
    // only then.
    const auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (const char byte : bytes) {
            c ^= static_cast<quint8>(byte);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    for (const PngChunk& chunk : chunks) {
        char word[4];
        qToBigEndian<quint32>(static_cast<quint32>(chunk.data.size()), word);
        png.append(word, 4).append(chunk.type).append(chunk.data);
        // The CRC covers the type and the data but not the length, so edited chunks stay valid for
        // any PNG reader.
        qToBigEndian<quint32>(crc(chunk.type + chunk.data), word);
        png.append(word, 4);
    }
    return png;
}

bool near(QRgb a, const QColor& b, int tolerance = 39) {
    // Each colour channel may differ by up to the tolerance (39 by default, for JPEG loss). Alpha
    // is not compared.
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

} // namespace

TEST(EmbeddedThumbnailTest, AcceptedOnlyWithThePicturesShapeAndEnoughPixels) {
    struct Case {
        const char* name;
        QSize thumbnail, picture, box;
        bool accepted;
    } cases[] = {
        {"camera 4:3 in a 97 x 82 box", {160, 120}, {4000, 3000}, {97, 82}, true},
        {"3:2 with a rounded side", {160, 107}, {6000, 4000}, {97, 82}, true},
        {"letterboxed 16:9 picture", {160, 120}, {4000, 2250}, {97, 82}, false},
        {"too small at twice the pixels", {160, 120}, {4000, 3000}, {194, 164}, false},
        {"turned against the picture", {120, 160}, {4000, 3000}, {97, 82}, false},
        {"small picture needs no more than itself", {80, 60}, {80, 60}, {97, 82}, true},
        {"empty", {0, 0}, {4000, 3000}, {97, 82}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(acceptEmbeddedThumbnail(c.thumbnail, c.picture, c.box), c.accepted) << c.name;
}

TEST(EmbeddedThumbnailTest, ParserFindsThumbnailAndOrientationAndSurvivesDamage) {
    const QByteArray file =
        cameraJpeg(halves({400, 300}, Qt::red, Qt::blue), halves({160, 120}, Qt::green, Qt::blue), 6);
    const auto found = findEmbeddedThumbnail(asBytes(file));
    ASSERT_TRUE(found);
    // 6 is the orientation cameraJpeg wrote into IFD0.
    EXPECT_EQ(found->orientation, 6);
    EXPECT_EQ(QImage::fromData(found->jpeg, "JPEG").size(), QSize(160, 120));
    // A plain JPEG has no APP1 block, so there is no thumbnail to find.
    EXPECT_FALSE(findEmbeddedThumbnail(asBytes(jpegOf(halves({40, 30}, Qt::red, Qt::blue)))));
    // Every cut of the file parses without reading past its end.
    for (qsizetype cut = 0; cut < 400; ++cut)
        (void)findEmbeddedThumbnail(asBytes(file.left(cut)));
}

TEST(ReadInPiecesTest, GivesTheFilesBytesInPlaceAndStopsAtItsEnd) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bytes"));
    QByteArray bytes(10007, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    writeFile(path, bytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const struct {
        const char* name;
        qint64 offset, length, piece;
        int atOnce;
        qint64 read;
    } cases[] = {
        {"the whole file, the last piece short", 0, 10007, 1000, 4, 10007},
        {"from inside the file, more pieces than helpers", 123, 9000, 512, 3, 9000},
        {"asked for beyond the end: what there is", 5, 20000, 1000, 8, 10002},
        {"one piece: one call", 7, 100, 4096, 8, 100},
        {"one at a time", 0, 10007, 1000, 1, 10007},
        {"nothing", 0, 0, 1000, 4, 0},
    };
    for (const auto& c : cases) {
        QByteArray into(static_cast<qsizetype>(c.length), '\0');
        // Each call reads from the same open descriptor, which works only because the reads are at
        // explicit offsets that do not depend on a file position.
        EXPECT_EQ(readInPieces(file.handle(), into.data(), c.offset, c.length, c.piece, c.atOnce), c.read) << c.name;
        EXPECT_EQ(into.left(c.read), bytes.mid(c.offset, c.read)) << c.name;
    }
    char into[16];
    // A descriptor of -1 makes every read fail, and the whole call reports -1.
    EXPECT_EQ(readInPieces(-1, into, 0, 16, 4, 2), -1) << "an I/O error";
}

class ThumbnailSourcesTest : public testing::Test {
protected:
    QTemporaryDir pictures;
    QTemporaryDir cacheHome;
    // Captured at construction, before SetUp replaces the variable, so TearDown can put the saved
    // value back.
    QByteArray savedCacheHome = qgetenv("XDG_CACHE_HOME");

    // Default-constructed caches and loaders then write under this temporary folder instead of the
    // user's.
    void SetUp() override { qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit()); }
    void TearDown() override { qputenv("XDG_CACHE_HOME", savedCacheHome); }

    QString camera(const QString& name, QSize size, QSize thumbSize, int orientation = 1) {
        // The picture's halves are red and blue and the thumbnail's are green and blue. The left
        // half's colour tells which source drew a loaded image.
        const QString path = pictures.filePath(name);
        writeFile(path,
                  cameraJpeg(halves(size, Qt::red, Qt::blue), halves(thumbSize, Qt::green, Qt::blue), orientation));
        return path;
    }
};

TEST_F(ThumbnailSourcesTest, EmbeddedThumbnailStandsInOnlyWhereItLooksLikeTheReducedDecode) {
    // Without a disk cache, every load has to choose between the embedded thumbnail and a reduced
    // decode afresh.
    const FilePictureLoader loader(std::make_shared<PixelCache>(), {}, nullptr); // no disk cache
    struct Case {
        const char* name;
        QSize picture, thumbnail;
        int orientation;
        QSize box;
        bool embedded;
        QSize upright;
    } cases[] = {
        {"upright", {400, 300}, {160, 120}, 1, {97, 82}, true, {160, 120}},
        {"turned by its orientation", {400, 300}, {160, 120}, 6, {97, 82}, true, {120, 160}},
        {"letterboxed", {400, 200}, {160, 120}, 1, {97, 82}, false, {200, 100}},
        {"too small for the box", {400, 300}, {160, 120}, 1, {194, 164}, false, {219, 164}},
        {"wrongly oriented", {400, 300}, {120, 160}, 1, {97, 82}, false, {160, 120}},
    };
    for (const Case& c : cases) {
        const QString path =
            camera(QStringLiteral("%1.jpg").arg(QString::fromLatin1(c.name)), c.picture, c.thumbnail, c.orientation);
        const PictureThumbnail loaded = loader.LoadThumbnail(path, c.box);
        ASSERT_TRUE(loaded.picture) << c.name;
        ASSERT_FALSE(loaded.image.isNull()) << c.name;
        // EXIF orientations 5 to 8 swap width and height.
        const bool turned = c.orientation >= 5;
        const QSize upright = turned ? c.picture.transposed() : c.picture;
        EXPECT_EQ(loaded.picture->widthHimetric(), loader.LoadPicture(path)->widthHimetric()) << c.name;
        // The picture's shape whichever source drew it.
        EXPECT_NEAR(double(loaded.image.width()) / loaded.image.height(), double(upright.width()) / upright.height(),
                    0.03)
            << c.name;
        if (c.embedded) {
            EXPECT_EQ(loaded.image.size(), c.upright) << c.name;
        }
        // The first half of the stored picture: green in the camera's thumbnail, red in the picture.
        const QColor first = c.embedded ? QColor(Qt::green) : QColor(Qt::red);
        // Orientation 6 turns the stored picture a quarter turn clockwise, so its left half ends
        // up on top. The sample point then moves from a quarter of the width to a quarter of the
        // height.
        const QPoint firstHalf = turned ? QPoint(loaded.image.width() / 2, loaded.image.height() / 4)
                                        : QPoint(loaded.image.width() / 4, loaded.image.height() / 2);
        EXPECT_TRUE(near(loaded.image.pixel(firstHalf), first)) << c.name;
        const QPoint secondHalf = turned ? QPoint(loaded.image.width() / 2, loaded.image.height() * 3 / 4)
                                         : QPoint(loaded.image.width() * 3 / 4, loaded.image.height() / 2);
        EXPECT_TRUE(near(loaded.image.pixel(secondHalf), Qt::blue)) << c.name;
    }
}

TEST_F(ThumbnailSourcesTest, ADecodeForAThumbnailIsTheSmallestReductionThatCovers) {
    // A 2x screen needs twice the pixels: where 1/8 no longer covers the thumbnail, 1/4 does. The
    // decode is handed out as made, so the caller shrinks it only once.
    const QString jpeg = pictures.filePath(QStringLiteral("big.jpg"));
    ASSERT_TRUE(halves({1600, 1200}, Qt::red, Qt::blue).save(jpeg, "JPEG", 90));
    const QString png = pictures.filePath(QStringLiteral("big.png"));
    ASSERT_TRUE(halves({1600, 1200}, Qt::red, Qt::blue).save(png, "PNG"));
    const struct {
        const char* name;
        QString path;
        FileFormat format;
        QSize atLeast, decoded;
    } cases[] = {
        {"97 x 82 at 1x", jpeg, FileFormat::Jpeg, {97, 73}, {200, 150}},
        {"the 128 cache entry", jpeg, FileFormat::Jpeg, {128, 96}, {200, 150}},
        {"194 x 164 at 2x, still covered by 1/8", jpeg, FileFormat::Jpeg, {194, 146}, {200, 150}},
        {"the 256 cache entry of a 2x screen", jpeg, FileFormat::Jpeg, {256, 192}, {400, 300}},
        {"half the picture", jpeg, FileFormat::Jpeg, {800, 600}, {800, 600}},
        {"more than half", jpeg, FileFormat::Jpeg, {801, 600}, {1600, 1200}},
        {"no reduced decode", png, FileFormat::Png, {97, 73}, {1600, 1200}},
    };
    for (const auto& c : cases) {
        // The source carries the picture's full size, {1600, 1200}, alongside the path and format.
        const QImage image = decodeRasterCovering({c.path, c.format, {1600, 1200}}, c.atLeast, {});
        EXPECT_EQ(image.size(), c.decoded) << c.name;
    }
}

TEST_F(ThumbnailSourcesTest, CacheEntriesAreWrittenPrivatelyAndReadBack) {
    const FilePictureLoader loader;
    // The embedded 40 x 30 thumbnail is too small for the box. The entry is drawn from the
    // picture, and the name's space has to be percent-encoded in the URI.
    const QString path = camera(QStringLiteral("a b.jpg"), {400, 300}, {40, 30}); // embedded one too small
    const PictureThumbnail first = loader.LoadThumbnail(path, {97, 82});
    ASSERT_FALSE(first.image.isNull());

    const ThumbnailCache cache;
    // "/thumbnails/normal" is 18 characters, so this compares exactly the cache home followed by
    // that folder.
    EXPECT_EQ(cache.entryPath(path, 128).left(cacheHome.path().size() + 18),
              cacheHome.path() + QStringLiteral("/thumbnails/normal"));
    const QImage entry(cache.entryPath(path, 128));
    EXPECT_EQ(entry.text(QStringLiteral("Thumb::URI")), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    EXPECT_EQ(entry.text(QStringLiteral("Thumb::MTime")),
              QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
    // 400 x 300 scaled into a 128-pixel side gives 128 x 96.
    EXPECT_EQ(entry.size(), QSize(128, 96));
    for (const QString& folder : {cacheHome.path() + "/thumbnails", cacheHome.path() + "/thumbnails/normal"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        // The cache's folders must be readable by the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
    }

    // A hit: whatever the entry holds is what the next load shows, without decoding.
    const QDateTime modified = QFileInfo(path).lastModified();
    ASSERT_TRUE(cache.write(
        path, modified, 128,
        {QImage(halves({128, 96}, Qt::magenta, Qt::magenta)), {400, 300}, QStringLiteral("image/jpeg"), {128, 96}}));
    const PictureThumbnail hit = loader.LoadThumbnail(path, {97, 82});
    EXPECT_TRUE(near(hit.image.pixel(10, 10), Qt::magenta));
    ASSERT_TRUE(hit.picture);
    EXPECT_EQ(hit.picture->fullImage().size(), QSize(400, 300)) << "the picture still decodes in full";

    // Stale: the file changed since; the entry is replaced by the picture's own thumbnail.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moving the file's time back 100 seconds makes it disagree with the entry's Thumb::MTime, so
    // the entry no longer counts as current.
    ASSERT_TRUE(file.setFileTime(modified.addSecs(-100), QFileDevice::FileModificationTime));
    file.close();
    const PictureThumbnail fresh = loader.LoadThumbnail(path, {97, 82});
    // Red shows the entry was drawn from the picture again, because its own 40 x 30 thumbnail is
    // too small.
    EXPECT_TRUE(near(fresh.image.pixel(10, 10), Qt::red));
    EXPECT_EQ(QImage(cache.entryPath(path, 128)).text(QStringLiteral("Thumb::MTime")),
              QString::number(modified.addSecs(-100).toSecsSinceEpoch()));
}

TEST_F(ThumbnailSourcesTest, AnEntrysRecordSaysWhatReadingItSaysWithoutItsPixels) {
    const FilePictureLoader loader;
    const ThumbnailCache cache;
    const QString path = camera(QStringLiteral("record.jpg"), {400, 300}, {40, 30});
    ASSERT_FALSE(loader.LoadThumbnail(path, {97, 82}).image.isNull());
    const QDateTime modified = QFileInfo(path).lastModified();
    const QString entryFile = cache.entryPath(path, 128);
    QFile stored(entryFile);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QList<PngChunk> written = chunksOf(stored.readAll());
    stored.close();
    const auto isText = [](const PngChunk& c) { return c.type == "tEXt" || c.type == "zTXt" || c.type == "iTXt"; };
    // The path sits inside the temporary folder, which is what makes the URI long enough to be
    // stored compressed.
    ASSERT_TRUE(std::any_of(written.begin(), written.end(), [](const PngChunk& c) { return c.type == "zTXt"; }))
        << "a long URI is stored compressed";

    const auto textAfterImage = [&](QList<PngChunk> chunks) {
        QList<PngChunk> text;
        for (const PngChunk& c : chunks)
            if (isText(c))
                text.append(c);
        chunks.removeIf(isText);
        // The last chunk is IEND. The text chunks are reinserted just before it, after the IDAT
        // chunks.
        const PngChunk end = chunks.takeLast();
        return chunks + text + QList<PngChunk>{end};
    };
    const auto uriAsInternationalText = [&](QList<PngChunk> chunks) {
        chunks.removeIf([&](const PngChunk& c) { return isText(c) && c.data.startsWith("Thumb::URI\0"); });
        const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
        // The 15 bytes are the 10-byte keyword, then its null, a zero compression flag,
        // compression method 0, an empty language tag and an empty translated keyword, each
        // followed by a null where the format requires one. Index 1 places the chunk right after
        // IHDR.
        chunks.insert(1, PngChunk{"iTXt", QByteArray("Thumb::URI\0\0\0\0\0", 15) + uri});
        return chunks;
    };
    const auto damagedPixels = [](QList<PngChunk> chunks) {
        for (PngChunk& c : chunks)
            if (c.type == "IDAT")
                c.data.fill('\x5A', c.data.size() / 2);
        return chunks;
    };
    const struct {
        const char* name;
        std::function<QList<PngChunk>(QList<PngChunk>)> change;
        // readRecord reads only the text that comes before the pixels. That is why text placed
        // after IDAT fails it while read still succeeds.
        bool record; // readRecord gives it
        bool read;   // read gives it
    } cases[] = {
        {"as written", [](QList<PngChunk> c) { return c; }, true, true},
        {"text after the pixels, as some writers put it", textAfterImage, false, true},
        {"the URI as international text", uriAsInternationalText, true, true},
        {"damaged pixels: only reading them shows it", damagedPixels, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile entry(entryFile);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        entry.write(pngOf(c.change(written)));
        entry.close();
        const auto record = cache.readRecord(path, modified, 128);
        const auto full = cache.read(path, modified, 128);
        ASSERT_EQ(record.has_value(), c.record);
        ASSERT_EQ(full.has_value(), c.read);
        // One second past the stored modification time is enough for the record to count as stale.
        EXPECT_FALSE(cache.readRecord(path, modified.addSecs(1), 128)) << "stale";
        if (!record)
            continue;
        // A record carries the entry's metadata but never its pixels.
        EXPECT_TRUE(record->image.isNull());
        EXPECT_EQ(record->storedSize, QSize(128, 96));
        EXPECT_EQ(record->pictureSize, QSize(400, 300));
        EXPECT_EQ(record->mimeType, QStringLiteral("image/jpeg"));
        if (full) {
            EXPECT_EQ(full->storedSize, full->image.size());
        }
    }
}

TEST_F(ThumbnailSourcesTest, DamagedEntriesAreIgnoredAndReplacedInOneStep) {
    const FilePictureLoader loader;
    const QString path = camera(QStringLiteral("b.jpg"), {400, 300}, {40, 30});
    const ThumbnailCache cache;
    const QString entry = cache.entryPath(path, 128);
    ASSERT_FALSE(loader.LoadThumbnail(path, {97, 82}).image.isNull());
    QFile damaged(entry);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file keeps a valid PNG signature, so the damage is found only when the entry is read.
    damaged.write(QByteArray("\x89PNG\r\n\x1a\n garbage")); // a PNG signature, then noise
    damaged.close();
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(entry).constData(), &before), 0);

    const PictureThumbnail loaded = loader.LoadThumbnail(path, {97, 82});
    EXPECT_TRUE(near(loaded.image.pixel(10, 10), Qt::red));
    EXPECT_FALSE(QImageReader(entry).read().isNull()) << "replaced by a readable entry";
    // Renamed over the old entry (a new file), and no temporary file is left behind.
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(entry).constData(), &after), 0);
    // A different inode shows the new entry was written to another file and renamed over the old
    // one, not rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino);
    // QDir::Hidden is included so that a leftover dot-named temporary file would also be counted.
    EXPECT_EQ(QDir(QFileInfo(entry).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
}

TEST_F(ThumbnailSourcesTest, APhotoInAWideGamutReachesTheGridAndTheCacheInSrgb) {
    // A camera set to Adobe RGB stores pure red as (219, 2, 0), in the photo and in its thumbnail,
    // and says so in an ICC profile (APP2 segments). Shown right, it is sRGB's (255, 0, 0).
    QFile profile(QStringLiteral("/usr/share/color/icc/colord/AdobeRGB1998.icc"));
    ASSERT_TRUE(profile.open(QIODevice::ReadOnly)) << "colord-data is missing";
    const QByteArray icc = profile.readAll();
    QByteArray app2;
    // Each APP2 segment carries a 12-byte "ICC_PROFILE\0" tag and two counter bytes besides its
    // share of the profile. 60000 bytes keeps every segment within the limit.
    constexpr qsizetype kChunk = 60000; // a segment holds at most 65533 bytes
    const int chunks = static_cast<int>((icc.size() + kChunk - 1) / kChunk);
    for (int i = 0; i < chunks; ++i) {
        const QByteArray body =
            QByteArray("ICC_PROFILE\0", 12) + char(i + 1) + char(chunks) + icc.mid(i * kChunk, kChunk);
        app2 += QByteArray("\xFF\xE2", 2) + char((body.size() + 2) >> 8) + char((body.size() + 2) & 0xFF) + body;
    }
    const QColor stored(219, 2, 0);
    const auto photo = [&](QSize thumbnail, bool tagged) {
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(stored);
        QImage small(thumbnail, QImage::Format_RGB32);
        small.fill(stored);
        QByteArray file = cameraJpeg(picture, small, 1);
        // The APP2 segments are inserted at position 2, ahead of the APP1 segment cameraJpeg
        // already placed there.
        if (tagged)
            file.insert(2, app2);
        return file;
    };
    const struct {
        const char* name;
        QSize thumbnail;
        bool tagged;
        QColor shown;
    } cases[] = {
        {"through the camera's thumbnail", {160, 120}, true, QColor(255, 0, 0)},
        {"through a reduced decode", {40, 30}, true, QColor(255, 0, 0)},
        {"without a profile: as stored", {160, 120}, false, stored},
    };
    const FilePictureLoader loader;
    const ThumbnailCache cache;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pictures.filePath(QString::fromLatin1(c.name) + QStringLiteral(".jpg"));
        writeFile(path, photo(c.thumbnail, c.tagged));
        const PictureThumbnail loaded = loader.LoadThumbnail(path, {97, 82});
        ASSERT_FALSE(loaded.image.isNull());
        // A tolerance of 4 is far below the distance between the stored (219, 2, 0) and (255, 0,
        // 0), so an unconverted pixel fails.
        EXPECT_TRUE(near(loaded.image.pixel(10, 10), c.shown, 4)) << std::hex << loaded.image.pixel(10, 10);
        // The desktop's cache entry, as a file manager reads it: sRGB pixels and no profile.
        const QImage entry(cache.entryPath(path, 128));
        ASSERT_FALSE(entry.isNull());
        EXPECT_FALSE(entry.colorSpace().isValid());
        EXPECT_TRUE(near(entry.pixel(10, 10), c.shown, 4)) << std::hex << entry.pixel(10, 10);
        // The preview's full decode must convert the same way the thumbnail does.
        EXPECT_TRUE(near(loaded.picture->fullImage().pixel(200, 150), c.shown, 4));
    }
}

TEST_F(ThumbnailSourcesTest, OurEntriesFromBeforeColourManagementAreMadeAgainOthersAreKept) {
    const FilePictureLoader loader;
    const ThumbnailCache cache;
    const QString path = camera(QStringLiteral("c.jpg"), {400, 300}, {40, 30});
    const QDateTime modified = QFileInfo(path).lastModified();
    // An entry as this program wrote it before, or as a file manager writes it: magenta.
    const auto entryBy = [&](const QString& software) {
        QImage image = halves({128, 96}, Qt::magenta, Qt::magenta);
        image.setText(QStringLiteral("Thumb::URI"), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        image.setText(QStringLiteral("Thumb::MTime"), QString::number(modified.toSecsSinceEpoch()));
        image.setText(QStringLiteral("Thumb::Image::Width"), QStringLiteral("400"));
        image.setText(QStringLiteral("Thumb::Image::Height"), QStringLiteral("300"));
        image.setText(QStringLiteral("Thumb::Mimetype"), QStringLiteral("image/jpeg"));
        image.setText(QStringLiteral("Software"), software);
        // No load has run for this file yet, so the cache folder may not exist until mkpath
        // creates it.
        QDir().mkpath(QFileInfo(cache.entryPath(path, 128)).absolutePath());
        ASSERT_TRUE(image.save(cache.entryPath(path, 128), "PNG"));
    };
    entryBy(QStringLiteral("framella"));
    // Red comes from drawing the entry again from the picture, since the embedded 40 x 30
    // thumbnail is too small.
    EXPECT_TRUE(near(loader.LoadThumbnail(path, {97, 82}).image.pixel(10, 10), Qt::red)) << "made again";
    EXPECT_TRUE(near(QImage(cache.entryPath(path, 128)).pixel(10, 10), Qt::red)) << "and stored";
    entryBy(QStringLiteral("a file manager"));
    EXPECT_TRUE(near(loader.LoadThumbnail(path, {97, 82}).image.pixel(10, 10), Qt::magenta)) << "kept";
}

TEST_F(ThumbnailSourcesTest, PicturesNoLargerThanAnEntryAreNotCached) {
    // An entry holding the whole picture is no quicker to read than the picture, and writing one for
    // each of a folder of small pictures would triple the time the folder takes.
    const FilePictureLoader loader;
    const ThumbnailCache cache;
    const struct {
        QSize size;
        QSize box;
        int side;
        bool cached;
    } cases[] = {
        {{64, 48}, {97, 82}, 128, false},     {{128, 96}, {97, 82}, 128, false},   {{129, 96}, {97, 82}, 128, true},
        {{200, 150}, {194, 164}, 256, false}, {{400, 300}, {194, 164}, 256, true},
    };
    for (const auto& c : cases) {
        const QString path = pictures.filePath(QStringLiteral("%1x%2.png").arg(c.size.width()).arg(c.size.height()));
        ASSERT_TRUE(halves(c.size, Qt::red, Qt::blue).save(path, "PNG"));
        ASSERT_FALSE(loader.LoadThumbnail(path, c.box).image.isNull());
        EXPECT_EQ(QFileInfo::exists(cache.entryPath(path, c.side)), c.cached)
            << c.size.width() << "x" << c.size.height();
    }
}

TEST_F(ThumbnailSourcesTest, ReadingFetchesWhatTheDecodeNeedsInOneGoAndTheDecodeTouchesTheFileNoMore) {
    // Photos larger than the first read: noise does not compress, so each is several hundred KiB.
    QImage noise(800, 600, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (state = state * 1664525u + 1013904223u) >> 8);
    const QByteArray camera = cameraJpeg(noise, halves({160, 120}, Qt::green, Qt::blue), 1);
    const QByteArray plain = jpegOf(noise);
    ASSERT_GT(plain.size(), 3 * 128 * 1024);
    QByteArray png; // noise does not compress: larger than the head and a mebibyte after it
    QBuffer pngBuffer(&png);
    pngBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(noise.save(&pngBuffer, "PNG"));
    ASSERT_GT(png.size(), 128 * 1024 + (1 << 20));
    constexpr qint64 kHead = 128 * 1024;
    struct Case {
        const char* name;
        const QByteArray& bytes;
        QSize box;
        // The first load writes the cache entry, and the ReadThumbnail that follows finds it
        // current.
        bool cached; // read a second time, with the entry the first load left in the disk cache
        qint64 held;
        QSize image;
    } cases[] = {
        {"a camera photo whose thumbnail serves: its head only", camera, {97, 82}, false, kHead, {160, 120}},
        {"a thumbnail too small for the box: the whole file", camera, {194, 164}, false, camera.size(), {400, 300}},
        {"no thumbnail of its own: the whole file", plain, {97, 82}, false, plain.size(), {200, 150}},
        {"larger than the head and a piece: the whole file", png, {97, 82}, false, png.size(), {800, 600}},
        {"a current cache entry: no byte of the file", plain, {97, 82}, true, 0, {128, 96}},
    };
    for (const Case& c : cases) {
        // The PNG case is also written under a .jpg name, so it passes only if its format is
        // recognised from the bytes.
        const QString path = pictures.filePath(QStringLiteral("%1.jpg").arg(QString::fromLatin1(c.name)));
        writeFile(path, c.bytes);
        const FilePictureLoader loader;
        if (c.cached)
            (void)loader.LoadThumbnail(path, c.box);
        ThumbnailSourcePtr source = loader.ReadThumbnail(path, c.box);
        ASSERT_TRUE(source) << c.name;
        EXPECT_EQ(source->heldBytes(), c.held) << c.name;
        // Gone after the reading step: the decoding must not need it again.
        ASSERT_TRUE(QFile::remove(path));
        const PictureThumbnail loaded = loader.DecodeThumbnail(path, c.box, std::move(source));
        ASSERT_TRUE(loaded.picture) << c.name;
        // 800 pixels at 96 per inch make 8.333 inches, 211.67 millimetres, which rounds to 21167
        // hundredths of a millimetre.
        EXPECT_EQ(loaded.picture->widthHimetric(), 21167) << c.name; // 800 pixels
        EXPECT_EQ(loaded.image.size(), c.image) << c.name;
    }

    // A file that is missing when it is read fails when it is decoded, as a load fails.
    const FilePictureLoader loader;
    // Reading a missing file does not throw here. The failure is carried in the source and
    // surfaces in DecodeThumbnail.
    ThumbnailSourcePtr missing = loader.ReadThumbnail(pictures.filePath(QStringLiteral("gone.jpg")), {97, 82});
    try {
        (void)loader.DecodeThumbnail(pictures.filePath(QStringLiteral("gone.jpg")), {97, 82}, std::move(missing));
        ADD_FAILURE() << "a missing file decoded";
    } catch (const AppError& e) {
        // The thrown error is the loader's file-not-found error.
        EXPECT_EQ(e.number(), errors::kFileNotFound);
    }
}
