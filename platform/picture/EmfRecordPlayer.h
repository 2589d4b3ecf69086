// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"
#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfDeviceContext.h"
#include "platform/picture/EmfPlainObjects.h"
#include "platform/picture/EmfPlayback.h"
#include "platform/picture/EmfRenderer.h"

#include <QPainterPath>
#include <QRectF>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QPainter;

namespace picture {
class EmfPlusPlayer;
struct EmfPlusScan;
} // namespace picture

namespace picture::plain {

/// Plays a metafile's records onto a painter, its frame mapped to `frame`: the plain records
/// through the drawing state and the object table, and the EMF+ records in its comments through an
/// EmfPlusPlayer when they are the better road. Lives for one drawing on the drawing thread.
class RecordPlayer {
public:
    RecordPlayer(std::span<const std::byte> data, const EmfGeometry& geometry, QPainter& painter, const QRectF& frame,
                 const DecodeLimits& decodeLimits, const EmfLimits& limits, EmfBudget& budget, EmfStream stream);
    ~RecordPlayer();
    RecordPlayer(const RecordPlayer&) = delete;
    RecordPlayer& operator=(const RecordPlayer&) = delete;

    /// Plays the records to the end record; false when it stopped at a limit or a damaged record.
    bool play();
    /// Whether the EMF+ records of a dual file drew only a sliver of what its plain records draw
    /// inside the frame (by the bounds the plain records give): then the plain records are the
    /// picture, and are drawn again over it.
    bool plusFellShort() const { return m_plusFellShort; }

private:
    static EmfTarget makeTarget(const EmfGeometry& geometry, QPainter& painter, const QRectF& frame);
    bool fellShort(const EmfPlusScan& scan, const QRectF& drawn) const;

    /// Plays the current record; false when nothing here plays its type.
    bool record(std::uint32_t type);
    /// Plays a record of lines, curves, shapes or paths; false for any other.
    bool playShape(std::uint32_t type);
    void fillAndStroke(const QPainterPath& path, bool fill, bool stroke);
    void shape(QPainterPath path, bool fill, bool stroke = true);
    std::vector<QPointF> points(std::size_t countAt, std::size_t at, bool small) const;
    void poly(std::uint32_t type);
    void polyPoly(std::uint32_t type);
    void polyDraw(bool small);
    void lineTo();
    void arcFamily(std::uint32_t type);
    void angleArc();
    void pathRecord(std::uint32_t type);
    void widenPath();

    std::span<const std::byte> m_d;
    EmfGeometry m_geometry;
    EmfByteReader m_record;
    DecodeLimits m_decodeLimits;
    EmfLimits m_limits;
    EmfBudget& m_budget;
    EmfStream m_stream;
    EmfTarget m_target;
    DeviceContext m_dc;
    ObjectTable m_objects;
    std::unique_ptr<EmfPlusPlayer> m_plus;
    bool m_plusFellShort = false;
    bool m_inPath = false;  // between BeginPath and EndPath
    bool m_hasPath = false; // a path is defined, and not used up yet
    QPainterPath m_path;
};

} // namespace picture::plain
