// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"
#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfDeviceContext.h"

#include <QPainterPath>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <variant>

namespace picture::plain {

/// The pens, brushes, fonts and palettes a metafile's plain records create, by their index: reads
/// them from their records and selects them into the drawing state. Lives for one drawing on the
/// drawing thread, owned by the record player.
class ObjectTable {
public:
    /// At most `maxObjects` indices; pattern brushes are decoded within `decodeLimits`.
    ObjectTable(std::uint32_t maxObjects, const DecodeLimits& decodeLimits);

    /// Plays a record that creates, selects or deletes an object or changes a palette; false for
    /// any other record.
    bool play(std::uint32_t type, const EmfByteReader& record, State& state);
    /// The brush an index names for a region fill: a brush object, or a stock brush (any other stock
    /// object gives `current`); nothing for an index that holds no brush.
    std::optional<Brush> brush(std::uint32_t index, const Brush& current) const;

private:
    /// A pen, a brush, a font or a palette.
    using Object = std::variant<Pen, Brush, Font, Colours>;

    void store(std::uint32_t index, Object o);
    void select(std::uint32_t index, State& state) const;
    void selectPalette(std::uint32_t index, State& state) const;
    void setPaletteEntries(const EmfByteReader& record);

    std::uint32_t m_maxObjects;
    DecodeLimits m_decodeLimits;
    std::unordered_map<std::uint32_t, Object> m_objects;
};

/// Selects a stock object (its index without the stock bit) into the state.
void selectStock(std::uint32_t n, State& state);

/// The rectangles of region data at `at` of a record (a 32-byte header, then the rectangles), in the
/// record's units.
QPainterPath regionAt(const EmfByteReader& record, std::size_t at);

} // namespace picture::plain
