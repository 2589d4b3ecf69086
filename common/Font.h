// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QFont>
#include <QMetaType>
#include <QString>

/// A font as controls store it: name, size in points and style. A plain value; controls that share
/// "the same font object" share an equal value.
struct FontValue {
    QString name = QStringLiteral("MS Sans Serif");
    double size = 8.25;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;

    friend bool operator==(const FontValue&, const FontValue&) = default;

    /// The QFont that draws this font. Names of the classic desktop fonts map to metric-compatible
    /// families that are installed here (Arial -> Liberation Sans, and so on).
    QFont toQFont() const;
    static FontValue fromQFont(const QFont& font);
};

Q_DECLARE_METATYPE(FontValue)
