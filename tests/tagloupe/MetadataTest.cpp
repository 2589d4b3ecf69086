// SPDX-License-Identifier: GPL-2.0-or-later
// The picture-metadata component and the tag listing on real files written by exiv2 and exiftool.
#include "common/AppError.h"
#include "tagloupe/ExifListing.h"
#include "tagloupe/metadata/JpegStructure.h"
#include "tagloupe/metadata/PictureMetadata.h"
#include "tests/tagloupe/ExifFixtures.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace metadata;

namespace {

// Every test gets its own fresh temporary directory. SetUp also requires the metadata component to
// start. A failed ASSERT in SetUp stops the test before its body runs.
class MetadataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(MetadataComponent().Startup());
    }
    // Files named here live inside the temporary directory, so a test never touches files outside
    // it and never sees another test's files.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// Any exception from LoadFile is not caught here, so it reaches the test and fails it.
QStringList loadLines(const QString& file) {
    MetadataImage image;
    image.LoadFile(file);
    return exifTagLines(image);
}

/// Where the compressed data of the scan whose header starts at `scan` begins.
qsizetype scanDataStart(const QByteArray& jpeg, qsizetype scan) {
    // The two bytes after the scan marker are a big-endian length that counts itself but not the
    // marker. For example, a scan at 100 whose length bytes are 0x00 0x0C gives 100 + 2 + 12 =
    // 114. There is no bounds check, so the caller must hold at least four bytes from `scan`.
    return scan + 2 + ((static_cast<unsigned char>(jpeg[scan + 2]) << 8) | static_cast<unsigned char>(jpeg[scan + 3]));
}

// Returns the description of the AppError thrown by LoadFile, or an empty string when loading
// succeeds. Other exception types are not caught.
QString loadError(const QString& file) {
    MetadataImage image;
    try {
        image.LoadFile(file);
    } catch (const AppError& error) {
        // A load that fails must leave the image with no items, not with a partial list.
        EXPECT_EQ(image.ExifItemCount(), 0);
        return error.description();
    }
    return {};
}

TEST_F(MetadataTest, ListsEveryTypeAsItsLineInFileOrder) {
    // The fixture writers return an empty path when they fail, which is why each result is checked
    // before use.
    const QString file = fixtures::writeEveryTypeJpeg(path(QStringLiteral("types.jpg")));
    ASSERT_FALSE(file.isEmpty());
    const QStringList lines = loadLines(file);
    // Each expected line only has to appear somewhere in the listing. Order is checked separately,
    // and only for three items.
    for (const QString& expected : fixtures::kEveryTypeLines)
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << " missing from\n"
                                              << lines.join(QLatin1Char('\n')).toStdString();
    // IFD0 before the Exif sub-directory's items, GPS after them: the order the file holds.
    EXPECT_LT(lines.indexOf(QStringLiteral("Make Examplecam")), lines.indexOf(QStringLiteral("ColorSpace 65535")));
    EXPECT_LT(lines.indexOf(QStringLiteral("ColorSpace 65535")), lines.indexOf(QStringLiteral("GPSVersionID 1 4")));
}

// Checks that values at the top of each unsigned range come back whole, not wrapped to negative
// numbers. Only the signed types keep a sign.
TEST_F(MetadataTest, ItemValuesAreUnsignedExceptTheSignedTypes) {
    const QString file = fixtures::writeEveryTypeJpeg(path(QStringLiteral("types.jpg")));
    ASSERT_FALSE(file.isEmpty());
    MetadataImage image;
    image.LoadFile(file);
    EXPECT_EQ(image.PixelWidth(), 40);
    EXPECT_EQ(image.PixelHeight(), 30);
    // Items are numbered from 1 up to ExifItemCount. A name that is not found throws a
    // std::runtime_error, which gtest reports as a failure. The returned reference points into
    // `image`, so `image` must outlive it.
    auto find = [&](const QString& name) -> const PropertyItem& {
        for (int i = 1; i <= image.ExifItemCount(); ++i)
            if (image.ExifItem(i).ItemName() == name)
                return image.ExifItem(i);
        throw std::runtime_error("no item " + name.toStdString());
    };
    // If read as a signed short, 65535 would become -1.
    EXPECT_EQ(find(QStringLiteral("ColorSpace")).ShortValue(1), 65535);
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so this passes only if the long
    // is read as unsigned.
    EXPECT_EQ(find(QStringLiteral("PixelYDimension")).LongValue(1), 4000000000u);
    EXPECT_EQ(find(QStringLiteral("YResolution")).RationalValue(1), (std::array<std::int64_t, 2>{4294967295LL, 1}));
    // The signed rational keeps its sign in the numerator: -1/3.
    EXPECT_EQ(find(QStringLiteral("ExposureBiasValue")).RationalValue(1), (std::array<std::int64_t, 2>{-1, 3}));
    const PropertyItem& bits = find(QStringLiteral("BitsPerSample"));
    EXPECT_EQ(bits.ItemType(), exiftype::kShort);
    EXPECT_EQ(bits.ValueCount(), 3);
    // ItemLength counts bytes, not values: 3 shorts × 2 bytes = 6.
    EXPECT_EQ(bits.ItemLength(), 6);
    // Asking for value 4 of 3 must throw kSubscriptOutOfRange. ADD_FAILURE is reached only when no
    // exception is thrown.
    try {
        bits.ShortValue(4);
        ADD_FAILURE() << "value 4 of 3 was read";
    } catch (const AppError& error) {
        EXPECT_EQ(error.number(), errors::kSubscriptOutOfRange);
    }
}

TEST_F(MetadataTest, JpegWithoutExifShowsThePictureWithNoItems) {
    const QString file = fixtures::writePlainJpeg(path(QStringLiteral("plain.jpg")), {20, 10});
    MetadataImage image;
    image.LoadFile(file);
    EXPECT_EQ(image.ExifItemCount(), 0);
    EXPECT_EQ(image.picture().size(), QSize(20, 10));
    // After Release the picture is dropped, and picture() reports a null image.
    image.Release();
    EXPECT_TRUE(image.picture().isNull());
}

// Returns an empty string if either writing the plain JPEG or the exiv2 edit fails.
QString writeMakerNoteJpeg(const QString& path) {
    // A maker note holding one directory with one ASCII entry, which exiv2 decodes as its own item.
    if (fixtures::writePlainJpeg(path).isEmpty() ||
        !fixtures::exiv2Modify(path, {QStringLiteral("set Exif.Image.Make Ascii Canon"),
                                      QStringLiteral("set Exif.Photo.MakerNote Undefined "
                                                     "1 0 6 0 2 0 4 0 0 0 97 98 99 0 0 0 0 0")}))
        return {};
    return path;
}

// Expects exactly three lines: Make, the pointer to the Exif sub-directory, and the maker note as
// hex. Any items exiv2 decodes from inside the maker note must not be listed.
TEST_F(MetadataTest, AMakerNoteIsOneItemOfRawBytes) {
    const QString file = writeMakerNoteJpeg(path(QStringLiteral("makernote.jpg")));
    ASSERT_FALSE(file.isEmpty());
    const QStringList lines = loadLines(file);
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Make Canon"));
    // The ExifTag value is an offset that depends on the file's layout, so only its prefix is
    // checked.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("ExifTag ")));
    // These are the decimal bytes given to exiv2, written as two-digit uppercase hex. For example,
    // 97 becomes 61.
    EXPECT_EQ(lines[2], QStringLiteral("MakerNote 01 00 06 00 02 00 04 00 00 00 61 62 63 00 00 00 00 00"));
}

// Each case pins one rule of the line format. Type 7 prints as spaced uppercase hex, and a zero
// count leaves the name plus one space. Shorts are read low byte first, so FF FF 01 00 gives
// "65535, 1". ASCII stops at the first NUL, so "ab\0cd\0" gives "ab". An unknown type 13 prints
// its type code and byte length, "13 4".
TEST(ExifListingTest, EdgeCasesOfTheLineFormat) {
    auto bytes = [](std::initializer_list<int> values) {
        std::vector<std::byte> out;
        for (int v : values)
            out.push_back(static_cast<std::byte>(v));
        return out;
    };
    struct Case {
        PropertyItem item;
        QString line;
    };
    const std::vector<Case> cases = {
        {PropertyItem(QStringLiteral("MakerNote"), 7, 2, bytes({0x05, 0xAB})), QStringLiteral("MakerNote 05 AB")},
        {PropertyItem(QStringLiteral("Empty"), 7, 0, {}), QStringLiteral("Empty ")},
        {PropertyItem(QStringLiteral("Big"), 3, 2, bytes({0xFF, 0xFF, 0x01, 0x00})), QStringLiteral("Big 65535, 1")},
        {PropertyItem(QStringLiteral("Long"), 4, 1, bytes({0xFF, 0xFF, 0xFF, 0xFF})),
         QStringLiteral("Long 4294967295")},
        {PropertyItem(QStringLiteral("Text"), 2, 6, bytes({'a', 'b', 0, 'c', 'd', 0})), QStringLiteral("Text ab")},
        {PropertyItem(QStringLiteral("0x9999"), 13, 1, bytes({1, 0, 0, 0})), QStringLiteral("0x9999 13 4")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exifTagLine(c.item), c.line);
    // A count the value bytes can't hold is an error, not a read past the end.
    EXPECT_THROW(exifTagLine(PropertyItem(QStringLiteral("Short"), 3, 4, bytes({1, 0}))), AppError);
}

// Each case writes a damaged or foreign file and checks that loading throws an AppError whose
// description starts with the expected text.
TEST_F(MetadataTest, BadFilesGiveAClearDescription) {
    const QString good = fixtures::writeEveryTypeJpeg(path(QStringLiteral("good.jpg")));
    ASSERT_FALSE(good.isEmpty());
    const QByteArray goodBytes = fixtures::readAll(good);
    // The first start-of-scan marker marks where the picture data begins, and the damaged variants
    // are cut relative to it.
    const qsizetype scan = goodBytes.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scan, 0);
    const QByteArray plain = fixtures::readAll(fixtures::writePlainJpeg(path(QStringLiteral("plain.jpg"))));
    // Without EXIF items, a file without its picture has nothing to show.
    const qsizetype plainScan = plain.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(plainScan, 0);
    // The plain file has no EXIF items. So a cut after its scan header leaves nothing to show, and
    // loading must fail.
    const qsizetype plainScanData = scanDataStart(plain, plainScan);
    // Builds an APP1 segment and inserts it right after the two-byte start marker. The length
    // field counts its own two bytes. For example, a 21-byte payload gives 23, which is written as
    // 0x00 0x17.
    auto withApp1 = [&](const QByteArray& payload) {
        QByteArray segment("\xFF\xE1", 2);
        const int length = static_cast<int>(payload.size()) + 2;
        segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xFF)).append(payload);
        return plain.left(2) + segment + plain.mid(2);
    };
    // A real image in another format must be refused with the same message as plain text.
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::blue);
    png.save(path(QStringLiteral("picture.png")), "PNG");

    struct Case {
        const char* name;
        // QByteArray() is null and is not written. QByteArray("") is empty but not null, so it
        // produces a zero-byte file.
        QByteArray bytes; // written to the file unless null
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"missing.jpg", QByteArray(), "the file does not exist."},
        {"/dev/zero", QByteArray(), "this is not a regular file."},
        {"empty.jpg", QByteArray(""), "the file is empty."},
        {"text.jpg", QByteArray("just some text\n"), "the file is not a JPEG picture."},
        {"picture.png", QByteArray(), "the file is not a JPEG picture."},
        {"cut-before-picture.jpg", plain.left(plainScan + 3), "the JPEG data is truncated"},
        {"scan-header-only.jpg", plain.left(plainScanData), "the JPEG data is truncated"},
        {"no-picture-data.jpg", plain.left(plainScan) + QByteArray("\xFF\xD9", 2), "the file holds no picture data."},
        {"cut-in-exif.jpg", goodBytes.left(60), "the JPEG data is truncated"},
        {"no-tiff.jpg", withApp1(QByteArray("Exif\0\0garbage-garbage", 21)), "the EXIF block is corrupt"},
        {"far-ifd.jpg", withApp1(QByteArray("Exif\0\0II*\0\xF0\xFF\0\0\0\0", 16)), "the EXIF block is corrupt"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        // Names starting with '/' are used as given. All other names are placed in the temporary
        // directory.
        const QString file = name.startsWith(QLatin1Char('/')) ? name : path(name);
        if (!c.bytes.isNull())
            fixtures::writeAll(file, c.bytes);
        // Only the prefix is compared, since a description may carry more detail after it. The
        // second loadError call sits in the failure message, which gtest evaluates only when the
        // check fails.
        EXPECT_TRUE(loadError(file).startsWith(QString::fromLatin1(c.expected)))
            << c.name << ": " << loadError(file).toStdString();
    }
}

// An EXIF viewer is wanted most when the picture is damaged: a file whose picture is missing or
// cannot be decoded lists its items all the same and says why there is no picture.
TEST_F(MetadataTest, AJpegWithoutItsPictureListsItsItemsAndSaysWhy) {
    const QString good = fixtures::writeEveryTypeJpeg(path(QStringLiteral("good.jpg")));
    ASSERT_FALSE(good.isEmpty());
    const QByteArray goodBytes = fixtures::readAll(good);
    const qsizetype scan = goodBytes.indexOf(QByteArray("\xFF\xDA", 2));
    // The frame header holds the sample precision after the two marker bytes and the two length
    // bytes, at frame + 4.
    const qsizetype frame = goodBytes.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(scan, 0);
    ASSERT_GT(frame, 0);
    const qsizetype scanData = scanDataStart(goodBytes, scan);
    QByteArray twelveBits = goodBytes;
    twelveBits[frame + 4] = 12; // a sample precision this decoder does not read
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* why;
    };
    // These files still carry EXIF items, so loading must succeed. PictureMissing then gives the
    // whole reason that the previous test saw as an error prefix.
    const std::vector<Case> cases = {
        {"cut-before-picture.jpg", goodBytes.left(scan + 3), "the JPEG data is truncated; the file ends too early."},
        {"scan-header-only.jpg", goodBytes.left(scanData), "the JPEG data is truncated; the file ends too early."},
        {"no-picture-data.jpg", goodBytes.left(scan) + QByteArray("\xFF\xD9", 2), "the file holds no picture data."},
        {"twelve-bit.jpg", twelveBits, "the picture can't be decoded: damaged header."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        fixtures::writeAll(file, c.bytes);
        MetadataImage image;
        ASSERT_NO_THROW(image.LoadFile(file));
        EXPECT_EQ(image.PictureMissing(), QString::fromLatin1(c.why));
        // When there is no picture, the reported width and height are both 0.
        EXPECT_EQ(image.PixelWidth(), 0);
        EXPECT_EQ(image.PixelHeight(), 0);
        EXPECT_TRUE(image.picture().isNull());
        const QStringList lines = exifTagLines(image);
        for (const QString& expected : fixtures::kEveryTypeLines)
            EXPECT_TRUE(lines.contains(expected)) << expected.toStdString();
    }
    MetadataImage intact;
    intact.LoadFile(good);
    // For an undamaged file, PictureMissing is empty.
    EXPECT_TRUE(intact.PictureMissing().isEmpty());
}

// Damage inside the picture data is no reason to lose the file: the picture shows as far as it
// decodes (grey after that) and every EXIF item is listed.
TEST_F(MetadataTest, DamagedPictureDataShowsAsFarAsItDecodesWithItsItems) {
    const QString good = fixtures::writeEveryTypeJpeg(path(QStringLiteral("good.jpg")));
    ASSERT_FALSE(good.isEmpty());
    const QByteArray goodBytes = fixtures::readAll(good);
    const qsizetype scan = goodBytes.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scan, 0);
    // `middle` is halfway through the bytes from the scan to the end of the file. For example,
    // scan 500 in a 1500-byte file gives 1000.
    const qsizetype middle = scan + (goodBytes.size() - scan) / 2;
    QByteArray strayMarker = goodBytes;
    // Two bytes of scan data are overwritten with a marker that does not belong there. The next
    // copy overwrites them with a second start-of-image marker instead.
    strayMarker.replace(middle, 2, QByteArray("\xFF\x99", 2));
    QByteArray stuffedMarker = goodBytes;
    stuffedMarker.replace(middle, 2, QByteArray("\xFF\xD8", 2));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool greyEnd; // the last rows are beyond what decodes
    };
    const std::vector<Case> cases = {
        {"no-end-marker.jpg", goodBytes.left(goodBytes.size() - 2), false},
        {"cut-in-picture.jpg", goodBytes.left(middle), true},
        {"stray-marker.jpg", strayMarker, true},
        {"second-start-marker.jpg", stuffedMarker, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        fixtures::writeAll(file, c.bytes);
        MetadataImage image;
        ASSERT_NO_THROW(image.LoadFile(file));
        EXPECT_TRUE(image.PictureDamaged());
        const QStringList lines = exifTagLines(image);
        for (const QString& expected : fixtures::kEveryTypeLines)
            EXPECT_TRUE(lines.contains(expected)) << expected.toStdString();
        // Even a damaged picture keeps the full frame size that was reported.
        ASSERT_EQ(image.picture().size(), QSize(image.PixelWidth(), image.PixelHeight()));
        const QColor first = image.picture().pixelColor(0, 0);
        // The fixture picture's top-left pixel is expected to be strongly red, which shows the
        // decoded part came through.
        EXPECT_GT(first.red(), 200);
        EXPECT_LT(first.green(), 60);
        const QColor last = image.picture().pixelColor(image.PixelWidth() - 1, image.PixelHeight() - 1);
        // Rows past the damage must be mid-grey, within 10 of 128 on red and green.
        if (c.greyEnd)
            EXPECT_TRUE(std::abs(last.red() - 128) < 10 && std::abs(last.green() - 128) < 10)
                << last.name().toStdString();
        else
            EXPECT_GT(last.red(), 200);
    }
    MetadataImage intact;
    intact.LoadFile(good);
    EXPECT_FALSE(intact.PictureDamaged());
}

TEST_F(MetadataTest, AnItemWithAHugeCountIsDroppedOrRefusedWithoutCrashing) {
    const QString good = fixtures::writeEveryTypeJpeg(path(QStringLiteral("good.jpg")));
    ASSERT_FALSE(good.isEmpty());
    QByteArray bytes = fixtures::readAll(good);
    // The Make entry (tag 0x010F, ASCII) in either byte order; its count follows the type.
    qsizetype at = bytes.indexOf(QByteArray("\x0F\x01\x02\x00", 4));
    if (at < 0)
        at = bytes.indexOf(QByteArray("\x01\x0F\x00\x02", 4));
    ASSERT_GE(at, 0);
    // The count field is the four bytes after the tag and the type. In either byte order these
    // bytes give a count far beyond the file's size.
    bytes.replace(at + 4, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
    const QString file = path(QStringLiteral("huge.jpg"));
    fixtures::writeAll(file, bytes);

    // Either outcome is accepted: Make is dropped while other items stay, or the load is refused
    // with a description. The only requirement is that it does not crash or read out of bounds.
    MetadataImage image;
    try {
        image.LoadFile(file);
        const QStringList lines = exifTagLines(image);
        EXPECT_FALSE(lines.contains(QStringLiteral("Make Examplecam")));
        EXPECT_TRUE(lines.contains(QStringLiteral("ColorSpace 65535")));
    } catch (const AppError& error) {
        EXPECT_FALSE(error.description().isEmpty());
    }
}

TEST(JpegStructureTest, WalksMarkersWithoutReadingPastTheEnd) {
    // Wraps the bytes in a span without copying them.
    auto walk = [](const QByteArray& bytes) {
        return walkJpegStructure(
            std::span(reinterpret_cast<const std::byte*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    };
    const QByteArray soi("\xFF\xD8", 2);
    const QByteArray frame("\xFF\xC0\x00\x05\x08\x00", 6);
    const QByteArray scan("\xFF\xDA\x00\x02", 4);
    // A frame of length 5 and a scan header of length 2, followed by data with a stuffed FF 00 and
    // a restart marker FF D0 inside it. Both are allowed in scan data, so no problem is reported.
    EXPECT_EQ(walk(soi + frame.left(4) + QByteArray("\x08\x00\x00", 3) + scan +
                   QByteArray("\x12\xFF\x00\x34\xFF\xD0\x56", 7) + QByteArray("\xFF\xD9", 2))
                  .problem,
              JpegProblem::None);
    // A scan with no frame before it gives NoFrame.
    EXPECT_EQ(walk(soi + scan + QByteArray("\x12\xFF\xD9", 3)).problem, JpegProblem::NoFrame);
    // An APP1 length of 0xFFFF runs past the end of the data, which is Truncated.
    EXPECT_EQ(walk(soi + QByteArray("\xFF\xE1\xFF\xFF", 4)).problem, JpegProblem::Truncated);
    // A length of 1 is shorter than its own two bytes, which is BadMarker.
    EXPECT_EQ(walk(soi + QByteArray("\xFF\xE0\x00\x01", 4)).problem, JpegProblem::BadMarker);
    // Fill bytes with no marker code before the data ends give Truncated.
    EXPECT_EQ(walk(soi + QByteArray("\xFF\xFF\xFF", 3)).problem, JpegProblem::Truncated);
    // A start marker alone, with nothing after it, is reported as NotJpeg rather than Truncated.
    EXPECT_EQ(walk(QByteArray("\xFF\xD8", 2)).problem, JpegProblem::NotJpeg);
}

// The listing of camera-like files agrees with exiv2's own print of the same items. Items that exiv2
// decodes out of maker notes are its own and not listed; the maker note itself is.
struct Exiv2Item {
    QString name;
    QString typeName;
    // The number of values as printed by exiv2, not the number of bytes.
    int count;
    QString value;
};

// Runs exiv2 -u -pv and parses each line into tag, group, name, type, count and value. Only
// standard groups are kept, which leaves out the groups exiv2 decodes from maker notes.
std::vector<Exiv2Item> exiv2Print(const QString& file) {
    const QString out = fixtures::runTool(QStringLiteral("exiv2"), {QStringLiteral("-u"), QStringLiteral("-pv"), file});
    static const QRegularExpression line(
        QStringLiteral("^0x[0-9a-f]{4}\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\d+)\\s{0,2}(.*)$"));
    std::vector<Exiv2Item> items;
    for (const QString& text : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(text);
        static const QRegularExpression standardGroup(
            QStringLiteral("^(Image[23]?|Photo|GPSInfo|Iop|Thumbnail|SubImage\\d|SubThumb\\d|MpfInfo)$"));
        if (m.hasMatch() && standardGroup.match(m.captured(1)).hasMatch())
            items.push_back({m.captured(2), m.captured(3), m.captured(4).toInt(), m.captured(5)});
    }
    return items;
}

// A name's position in the list plus one gives its type code: Byte is 1 and Double is 12. An
// unknown name gets indexOf -1, which becomes 0.
int typeCode(const QString& name) {
    static const QStringList names = {
        QStringLiteral("Byte"),     QStringLiteral("Ascii"),     QStringLiteral("Short"),     QStringLiteral("Long"),
        QStringLiteral("Rational"), QStringLiteral("SByte"),     QStringLiteral("Undefined"), QStringLiteral("SShort"),
        QStringLiteral("SLong"),    QStringLiteral("SRational"), QStringLiteral("Float"),     QStringLiteral("Double")};
    return static_cast<int>(names.indexOf(name)) + 1;
}

// Bytes per value for each type code. Any type not listed, including Byte, Ascii, SByte, Undefined
// and unknown codes, counts as 1.
int typeSize(int code) {
    switch (code) {
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 1;
    }
}

TEST_F(MetadataTest, ListingAgreesWithExiv2OnNamesTypesCountsAndValues) {
    const QStringList files = {fixtures::writeCameraJpeg(path(QStringLiteral("camera.jpg"))),
                               fixtures::writeEveryTypeJpeg(path(QStringLiteral("types.jpg"))),
                               writeMakerNoteJpeg(path(QStringLiteral("makernote.jpg")))};
    for (const QString& file : files) {
        ASSERT_FALSE(file.isEmpty());
        const std::vector<Exiv2Item> expected = exiv2Print(file);
        // Requiring at least three items keeps an empty or failed exiv2 run from passing the test
        // with nothing compared.
        ASSERT_GE(expected.size(), 3u);
        MetadataImage image;
        image.LoadFile(file);
        // Items are compared by position, so the listing must follow exiv2's order as well as its
        // count.
        ASSERT_EQ(static_cast<std::size_t>(image.ExifItemCount()), expected.size()) << file.toStdString();
        for (int i = 1; i <= image.ExifItemCount(); ++i) {
            const PropertyItem& item = image.ExifItem(i);
            const Exiv2Item& want = expected[static_cast<std::size_t>(i - 1)];
            SCOPED_TRACE(want.name.toStdString());
            EXPECT_EQ(item.ItemName(), want.name);
            EXPECT_EQ(item.ItemType(), typeCode(want.typeName));
            EXPECT_EQ(item.ValueCount(), want.count);
            // For example, three shorts must take 3 × 2 = 6 bytes.
            EXPECT_EQ(item.ItemLength(), want.count * typeSize(item.ItemType()));

            // Strips the name and the single space after it, leaving only the value text.
            const QString value = exifTagLine(item).mid(item.ItemName().size() + 1);
            const QStringList tokens = want.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            switch (item.ItemType()) {
            case exiftype::kAscii:
                EXPECT_EQ(value, want.value);
                break;
            case exiftype::kShort:
            case exiftype::kLong:
            case exiftype::kRational:
            case exiftype::kSRational:
                // exiv2 separates values with spaces, while the listing separates them with ", ".
                EXPECT_EQ(value, tokens.join(QStringLiteral(", ")));
                break;
            case exiftype::kUndefined: {
                QStringList hex;
                bool numeric = true;
                for (const QString& token : tokens) {
                    // exiv2 prints Undefined bytes in decimal. Each byte is rewritten as two-digit
                    // uppercase hex, for example 97 becomes "61", so it can be compared with the
                    // listing.
                    const int byte = token.toInt(&numeric);
                    if (!numeric)
                        break;
                    hex << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
                }
                // exiv2 prints comments as text; their bytes are then only counted.
                if (numeric)
                    EXPECT_EQ(value, hex.join(QLatin1Char(' ')));
                else
                    EXPECT_EQ(value.split(QLatin1Char(' ')).size(), want.count);
                break;
            }
            default:
                // For example, a type-13 item with 4 bytes must list as "13 4".
                EXPECT_EQ(value, QStringLiteral("%1 %2").arg(item.ItemType()).arg(item.ItemLength()));
                break;
            }
        }
    }
}

} // namespace
