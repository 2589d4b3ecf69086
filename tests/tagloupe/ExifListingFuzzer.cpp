// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target of the listing path: bytes -> marker walk -> EXIF items -> the tag list's lines.
#include "common/AppError.h"
#include "tagloupe/ExifListing.h"
#include "tagloupe/metadata/PictureMetadata.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <new>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The image reader finds its JPEG plug-in through the application object.
    static int argc = 1;
    static char name[] = "exif_listing_fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const bool ready = metadata::MetadataComponent().Startup();
    (void)ready;

    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    metadata::MetadataImage image;
    try {
        image.LoadBytes(bytes, false);
        const QStringList lines = exifTagLines(image);
        (void)lines;
    } catch (const AppError&) {
        // A refused file is a fine outcome; only crashes and leaks are findings.
    }
    return 0;
}
