// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/EmfByteReader.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <cstddef>
#include <cstdint>
#include <vector>

/// Geometry as EMF+ records hold it: points in their three layouts, rectangles, matrices, region
/// combinations, curves and arcs.
namespace picture::plus {

/// `count` points in the layout the record's flags name (32-bit floats, 16-bit integers, or each
/// relative to the one before); nothing, and the reader failed, when they do not fit.
std::vector<QPointF> readPoints(EmfByteReader& r, std::size_t count, std::uint16_t flags);
/// A rectangle of 16-bit integers when `compressed`, else of floats.
QRectF readRect(EmfByteReader& r, bool compressed);
QTransform readMatrix(EmfByteReader& r);

/// An area with no bounds, in world units.
QPainterPath infiniteArea();
/// `a` combined with `b` as a region or clip mode says (0 replace, 1 intersect, 2 union, 3 xor,
/// 4 exclude, 5 complement).
QPainterPath combine(const QPainterPath& a, const QPainterPath& b, std::uint32_t mode);

/// A cardinal spline through `pts` as Bezier segments; `closed` joins the last point to the first.
/// `segments` from `offset` only, where given.
QPainterPath cardinalSpline(const std::vector<QPointF>& pts, double tension, bool closed, std::size_t offset = 0,
                            std::size_t segments = SIZE_MAX);
/// An arc of the ellipse in `r` (angles in degrees, clockwise, measured on the ellipse), or a pie.
QPainterPath arcPath(const QRectF& r, double start, double sweep, bool pie);

} // namespace picture::plus
