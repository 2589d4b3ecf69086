// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/tagloupe/ExifFixtures.h"

#include <QFile>
#include <QImage>
#include <QProcess>

namespace fixtures {

// One item of each EXIF type for exiv2, several at large values: 65535 for Short, 4000000000 above
// 31 bits for Long, and 4294967295 as a rational's numerator.
const QStringList kEveryTypeCommands = {
    QStringLiteral("set Exif.Image.Make Ascii Examplecam"),
    QStringLiteral("set Exif.Image.Orientation Short 1"),
    QStringLiteral("set Exif.Image.BitsPerSample Short 8 8 8"),
    QStringLiteral("set Exif.Photo.ColorSpace Short 65535"),
    QStringLiteral("set Exif.Photo.PixelXDimension Long 1600"),
    QStringLiteral("set Exif.Photo.PixelYDimension Long 4000000000"),
    QStringLiteral("set Exif.Image.XResolution Rational 72/1"),
    QStringLiteral("set Exif.Image.YResolution Rational 4294967295/1"),
    QStringLiteral("set Exif.GPSInfo.GPSLatitude Rational 52/1 31/1 1234/100"),
    QStringLiteral("set Exif.Photo.ExposureBiasValue SRational -1/3"),
    QStringLiteral("set Exif.Photo.ExifVersion Undefined 48 50 50 48"),
    QStringLiteral("set Exif.Photo.SceneType Undefined 1"),
    QStringLiteral("set Exif.Photo.FileSource Undefined 5 171"),
    QStringLiteral("set Exif.GPSInfo.GPSVersionID Byte 1 4 0 0"),
    QStringLiteral("set Exif.Image.DocumentName SByte -5"),
    QStringLiteral("set Exif.Image.Software SShort -7 8"),
    QStringLiteral("set Exif.Image.PageName SLong -70000"),
    QStringLiteral("set Exif.Image.HostComputer Float 1.5"),
    QStringLiteral("set Exif.Image.Artist Double 2.25"),
};

// The line each command lists as, in the same order. Lists join with a comma and a space, and
// rationals stay fractions. Undefined bytes show as two-digit hex (48 is 30, 171 is AB). The
// signed and floating items show two numbers that differ from the values set.
const QStringList kEveryTypeLines = {
    QStringLiteral("Make Examplecam"),
    QStringLiteral("Orientation 1"),
    QStringLiteral("BitsPerSample 8, 8, 8"),
    QStringLiteral("ColorSpace 65535"),
    QStringLiteral("PixelXDimension 1600"),
    QStringLiteral("PixelYDimension 4000000000"),
    QStringLiteral("XResolution 72/1"),
    QStringLiteral("YResolution 4294967295/1"),
    QStringLiteral("GPSLatitude 52/1, 31/1, 1234/100"),
    QStringLiteral("ExposureBiasValue -1/3"),
    QStringLiteral("ExifVersion 30 32 32 30"),
    QStringLiteral("SceneType 01"),
    QStringLiteral("FileSource 05 AB"),
    QStringLiteral("GPSVersionID 1 4"),
    QStringLiteral("DocumentName 6 1"),
    QStringLiteral("Software 8 4"),
    QStringLiteral("PageName 9 4"),
    QStringLiteral("HostComputer 11 4"),
    QStringLiteral("Artist 12 8"),
};

// Returns an empty string when the save fails, so callers test isEmpty.
QString writePlainJpeg(const QString& path, QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "JPEG", 95))
        return {};
    return path;
}

// Waits at most 60 seconds. A timeout, a crash or a non-zero exit code all give a null string.
QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // A successful run with no output must still be told apart from a failure, so a null result
    // becomes an empty but non-null string.
    return out.isNull() ? QStringLiteral("") : out;
}

// Each command becomes one -M argument with the command joined on, so spaces inside it need no
// quoting. The mo action then modifies the file in place.
bool exiv2Modify(const QString& path, const QStringList& commands) {
    QStringList arguments;
    for (const QString& command : commands)
        arguments << QStringLiteral("-M") + command;
    arguments << QStringLiteral("mo") << path;
    // Only a null output counts as failure; exiv2's printed text is ignored.
    return !runTool(QStringLiteral("exiv2"), arguments).isNull();
}

QString writeEveryTypeJpeg(const QString& path) {
    // A 40 by 30 red picture is written first, then the items are added. The result is an empty
    // string if either step fails.
    if (writePlainJpeg(path).isEmpty() || !exiv2Modify(path, kEveryTypeCommands))
        return {};
    return path;
}

QString writeCameraJpeg(const QString& path) {
    // 64 by 48 pixels and not red, unlike the default plain picture.
    if (writePlainJpeg(path, {64, 48}, QColor(30, 120, 200)).isEmpty())
        return {};
    // -n writes the numbers as given instead of converting them. -overwrite_original leaves no
    // backup copy beside the file, and -q keeps the output quiet.
    const QStringList arguments = {QStringLiteral("-q"),
                                   QStringLiteral("-overwrite_original"),
                                   QStringLiteral("-n"),
                                   QStringLiteral("-Make=Examplecam"),
                                   QStringLiteral("-Model=EC-200 Mark II"),
                                   QStringLiteral("-Orientation=1"),
                                   QStringLiteral("-XResolution=300"),
                                   QStringLiteral("-YResolution=300"),
                                   QStringLiteral("-ResolutionUnit=2"),
                                   QStringLiteral("-Software=Firmware 1.0.4"),
                                   QStringLiteral("-ModifyDate=2026:01:02 03:04:05"),
                                   QStringLiteral("-DateTimeOriginal=2026:01:02 03:04:05"),
                                   QStringLiteral("-ExposureTime=0.004"),
                                   QStringLiteral("-FNumber=5.6"),
                                   QStringLiteral("-ExposureProgram=3"),
                                   QStringLiteral("-ISO=200"),
                                   QStringLiteral("-ShutterSpeedValue=7.97"),
                                   QStringLiteral("-ApertureValue=4.97"),
                                   QStringLiteral("-ExposureCompensation=-0.6666667"),
                                   QStringLiteral("-MeteringMode=5"),
                                   QStringLiteral("-Flash=16"),
                                   QStringLiteral("-FocalLength=35"),
                                   QStringLiteral("-ColorSpace=65535"),
                                   QStringLiteral("-ExifImageWidth=6000"),
                                   QStringLiteral("-ExifImageHeight=4000"),
                                   QStringLiteral("-WhiteBalance=0"),
                                   QStringLiteral("-FocalLengthIn35mmFormat=52"),
                                   QStringLiteral("-GPSLatitude=52.5261"),
                                   QStringLiteral("-GPSLatitudeRef=N"),
                                   QStringLiteral("-GPSLongitude=13.4067"),
                                   QStringLiteral("-GPSLongitudeRef=E"),
                                   QStringLiteral("-GPSAltitude=34.5"),
                                   QStringLiteral("-GPSAltitudeRef=0"),
                                   path};
    if (runTool(QStringLiteral("exiftool"), arguments).isNull())
        return {};
    return path;
}

// An unreadable file gives empty bytes, the same as an empty file.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Truncate replaces any old content. A file that cannot be opened is left as it was, with no error
// reported.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace fixtures
