// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include <climits>
#include <vector>

/// Metafiles written byte by byte the way real producers write them when they stray from the
/// letter of the format: record sizes, headers, clipping, mapping, GDI+'s plain stand-ins, bitmaps,
/// text and EMF+ streams. Each comes with what a player that draws as GDI does must show, on a
/// 320 x 240 drawing of its frame (one reference-device pixel a drawing pixel unless said otherwise).
namespace emfquirks {

struct Probe {
    QPoint at;
    QColor colour;
};

/// At least `atLeast` (and at most `atMost`) pixels of `area` near `colour`.
struct Ink {
    QRect area;
    QColor colour;
    int atLeast;
    int atMost = INT_MAX;
};

struct Quirk {
    QString name; ///< the file's name, without ".emf"
    QString what; ///< what the producer does
    QByteArray emf;
    std::vector<Probe> probes;
    std::vector<Ink> ink = {};
};

/// Every quirk, in a fixed order.
std::vector<Quirk> quirks();

/// Writes every quirk into `folder` as <name>.emf; false when a file could not be written.
bool writeQuirks(const QString& folder);

} // namespace emfquirks
