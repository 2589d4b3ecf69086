// SPDX-License-Identifier: GPL-2.0-or-later
#include "tagloupe/ExifListing.h"

#include <vector>

using namespace metadata;

namespace {

// Indexed by a four-bit nibble, giving upper-case digits.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Values are numbered from 1 to count. format appends value j, and ", " goes between values.
template <typename Format> void appendValues(QString& line, int count, Format format) {
    for (int j = 1; j <= count; ++j) {
        if (j > 1)
            line += QStringLiteral(", ");
        format(line, j);
    }
}

} // namespace

QString exifTagLine(const PropertyItem& item) {
    QString line = item.ItemName() + QLatin1Char(' ');
    const int count = item.ValueCount();
    switch (item.ItemType()) {
    case exiftype::kAscii:
        line += item.TextValue();
        break;
    case exiftype::kShort:
        appendValues(line, count, [&](QString& out, int j) { out += QString::number(item.ShortValue(j)); });
        break;
    case exiftype::kLong:
        appendValues(line, count, [&](QString& out, int j) { out += QString::number(item.LongValue(j)); });
        break;
    case exiftype::kRational:
    case exiftype::kSRational:
        appendValues(line, count, [&](QString& out, int j) {
            const auto value = item.RationalValue(j);
            // Signed and unsigned rationals share this path; each prints as numerator/denominator,
            // for example "72/1".
            out += QString::number(value[0]) + QLatin1Char('/') + QString::number(value[1]);
        });
        break;
    case exiftype::kUndefined: {
        // A negative count gives an empty buffer, not a huge one; RawBytes then fills it.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(count, 0)));
        item.RawBytes(bytes);
        line.reserve(line.size() + 3 * static_cast<qsizetype>(bytes.size()));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0)
                line += QLatin1Char(' ');
            // Each byte becomes two hex digits, with one blank between bytes: 0x0A then 0xFF gives
            // "0A FF".
            line += QLatin1Char(kHexDigits[bytes[i] >> 4]);
            line += QLatin1Char(kHexDigits[bytes[i] & 0x0F]);
        }
        break;
    }
    default:
        // For any other type, the type code and the byte length are written instead of the values.
        line += QString::number(item.ItemType()) + QLatin1Char(' ') + QString::number(item.ItemLength());
        break;
    }
    return line;
}

QStringList exifTagLines(const MetadataImage& image) {
    QStringList lines;
    const int count = image.ExifItemCount();
    lines.reserve(count);
    // Items are numbered from 1 to ExifItemCount(). An AppError raised by one item ends the whole
    // listing.
    for (int i = 1; i <= count; ++i)
        lines.append(exifTagLine(image.ExifItem(i)));
    return lines;
}
