// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/Font.h"

#include <QStringList>

namespace {

// Substitutes for the families the stored layouts name; Qt falls back along each list in turn.
QStringList substitutesFor(const QString& name) {
    // Names are matched in lower case, so "ARIAL" and "Arial" get the same substitutes.
    const QString lower = name.toLower();
    if (lower == QLatin1String("arial") || lower == QLatin1String("ms sans serif") ||
        lower == QLatin1String("microsoft sans serif") || lower == QLatin1String("tahoma"))
        return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    if (lower == QLatin1String("verdana") || lower == QLatin1String("trebuchet ms"))
        return {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")};
    if (lower == QLatin1String("times new roman"))
        return {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
    if (lower == QLatin1String("courier new"))
        return {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")};
    // Names not listed get no substitutes, and Qt resolves the stored name alone.
    return {};
}

} // namespace

QFont FontValue::toQFont() const {
    // The stored name comes first, so a machine that has the original family uses it before any
    // substitute.
    QStringList families{name};
    families += substitutesFor(name);
    QFont font;
    font.setFamilies(families);
    // A size of zero or less falls back to 8.25 points, the FontValue default.
    font.setPointSizeF(size > 0 ? size : 8.25);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikethrough);
    return font;
}

FontValue FontValue::fromQFont(const QFont& font) {
    FontValue v;
    // Only the first family is kept and the substitutes are dropped. fromQFont(v.toQFont())
    // therefore gives back v's stored name.
    v.name = font.families().isEmpty() ? font.family() : font.families().constFirst();
    v.size = font.pointSizeF();
    v.bold = font.bold();
    v.italic = font.italic();
    v.underline = font.underline();
    v.strikethrough = font.strikeOut();
    return v;
}
