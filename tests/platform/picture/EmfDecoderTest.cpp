// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfDecoder.h"

#include "tests/platform/picture/EmfWriter.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Views the array's bytes without copying, so the span is valid only while `data` lives and stays
// unchanged.
std::span<const std::byte> bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const std::byte*>(data.constData()), static_cast<std::size_t>(data.size())};
}

// Writes the test metafile into a temporary directory and reads it back before the directory goes
// away at return; any failure gives an empty array, which callers check with `isEmpty`. The first
// test expects `w` and `h` back as the frame size in hundredths of a millimetre.
QByteArray shapes(int w, int h) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shapes.emf"));
    if (!writeTestEmf(file, w, h))
        return {};
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Overwrites four bytes at `at` in little-endian order; the caller must keep `at + 3` inside
// `data`.
void putU32(QByteArray& data, int at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

// Both converters must produce identical SVG and frame. The frame of 5000 x 3000 hundredths of a
// millimetre is 50 x 30 mm, and 50 x 3.2 = 160 and 30 x 3.2 = 96.
TEST(EmfDecoder, ConvertsInAChildProcessAsInThisOne) {
    const QByteArray emf = shapes(5000, 3000);
    ASSERT_FALSE(emf.isEmpty());
    EXPECT_EQ(picture::emfFrameHimetric(bytesOf(emf)), QSize(5000, 3000));
    const auto here = picture::convertEmfToSvg(bytesOf(emf), {});
    const auto isolated = picture::convertEmfToSvgIsolated(bytesOf(emf), {});
    ASSERT_TRUE(here.ok()) << here.error.toStdString();
    ASSERT_TRUE(isolated.ok()) << isolated.error.toStdString();
    EXPECT_EQ(here.svg, isolated.svg);
    EXPECT_EQ(here.frame, isolated.frame);
    // libEMF's reference device has 3.2 pixels per millimetre: the frame is 160 x 96 of them.
    EXPECT_NEAR(isolated.frame.width(), 160.0, 0.01);
    EXPECT_NEAR(isolated.frame.height(), 96.0, 0.01);
}

TEST(EmfDecoder, ConvertsMappingModesCurvesPathsAndText) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rich.emf"));
    ASSERT_TRUE(writeRichTestEmf(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto document = picture::convertEmfToSvgIsolated(bytesOf(f.readAll()), {});
    ASSERT_TRUE(document.ok()) << document.error.toStdString();
    EXPECT_TRUE(document.svg.contains("Framella 11"));
    EXPECT_GE(document.svg.count("<path"), 5);
    // The logical 1000 x 750 window maps onto the whole 80 x 60 mm frame.
    EXPECT_NEAR(document.frame.width(), 256.0, 0.01);
    EXPECT_NEAR(document.frame.height(), 192.0, 0.01);
}

TEST(EmfDecoder, RefusesDamagedMetafiles) {
    const QByteArray good = shapes(5000, 3000);
    ASSERT_FALSE(good.isEmpty());
    struct Case {
        const char* what;
        QByteArray data;
    };
    std::vector<Case> cases = {
        {"truncated before its end record", good.left(good.size() - 8)},
        {"only a header", good.left(100)},
        {"not a metafile", QByteArray(200, 'x')},
    };
    QByteArray bigRecord = good;
    // 0x7FFFFFF0 is just under 2^31, so the header's size field at byte 4 claims far more bytes
    // than the file holds.
    putU32(bigRecord, 4, 0x7FFFFFF0u);
    cases.push_back({"a header claiming to be 2 GB", bigRecord});
    QByteArray description = good;
    putU32(description, 60, 1000); // a description of 1000 characters, past the header
    cases.push_back({"a description past its record", description});
    QByteArray emptyFrame = good;
    putU32(emptyFrame, 32, 0); // right edge of the frame at its left edge
    cases.push_back({"an empty frame", emptyFrame});
    // Every crash ever found in the metafile path.
    const QDir crashers(testDataPath(QStringLiteral("crashers")));
    // Files that fail to open are skipped, so an empty or unreadable folder adds no cases.
    for (const QString& name : crashers.entryList({QStringLiteral("*.emf")}, QDir::Files)) {
        QFile f(crashers.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            cases.push_back({"a crasher", f.readAll()});
    }
    // Each damaged input must fail both in this process and in the child process, and the
    // child-process result must also carry a non-empty reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(picture::convertEmfToSvg(bytesOf(c.data), {}).ok());
        const auto isolated = picture::convertEmfToSvgIsolated(bytesOf(c.data), {});
        EXPECT_FALSE(isolated.ok());
        EXPECT_FALSE(isolated.error.isEmpty());
    }
}
