// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace picture {

/// Reads the little-endian fields of a metafile's records and objects, each read checked against the
/// end of its bytes: a field that does not lie whole inside them reads as zero. Fields are read at
/// offsets (`u32At`) or one after another (`u32`), where a read past the end also marks the reader
/// failed. A view of bytes it does not own; both metafile players use it on their drawing thread.
class EmfByteReader {
public:
    /// Floats read one after another are held within this, so that no geometry made of them overflows.
    static constexpr double kMaxNumber = 1e9;

    EmfByteReader() = default;
    explicit EmfByteReader(std::span<const std::byte> data) : m_d(data) {}

    std::span<const std::byte> data() const { return m_d; }
    std::size_t size() const { return m_d.size(); }
    /// Whether `n` bytes from `at` lie inside the data.
    bool holds(std::size_t at, std::size_t n) const { return at <= m_d.size() && n <= m_d.size() - at; }

    // ---- At offsets ----

    std::uint8_t u8At(std::size_t at) const { return static_cast<std::uint8_t>(field<1>(at)); }
    std::uint16_t u16At(std::size_t at) const { return static_cast<std::uint16_t>(field<2>(at)); }
    std::int16_t i16At(std::size_t at) const { return static_cast<std::int16_t>(u16At(at)); }
    std::uint32_t u32At(std::size_t at) const { return field<4>(at); }
    std::int32_t i32At(std::size_t at) const { return static_cast<std::int32_t>(u32At(at)); }
    /// A float; NaN and infinities read as 0.
    float f32At(std::size_t at) const { return finite(u32At(at)); }
    QPointF pointAt(std::size_t at) const { return QPointF(i32At(at), i32At(at + 4)); }
    QPointF point16At(std::size_t at) const { return QPointF(i16At(at), i16At(at + 2)); }
    /// A rectangle of 32-bit left, top, right and bottom, turned the right way round.
    QRectF rectAt(std::size_t at) const { return QRectF(pointAt(at), pointAt(at + 8)).normalized(); }

    // ---- One after another ----

    bool ok() const { return m_ok; }
    std::size_t left() const { return m_d.size() - m_pos; }
    std::size_t pos() const { return m_pos; }
    /// Whether `n` more bytes are there; marks the reader failed when not.
    bool need(std::size_t n) {
        if (n > left())
            m_ok = false;
        return m_ok;
    }
    void fail() { m_ok = false; }

    std::uint8_t u8() { return static_cast<std::uint8_t>(next<1>()); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(next<2>()); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32() { return next<4>(); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    /// A float, held within ±kMaxNumber; NaN and infinities read as 0.
    double f32() { return std::clamp(static_cast<double>(finite(u32())), -kMaxNumber, kMaxNumber); }
    QPointF pointF() {
        const double x = f32();
        return {x, f32()};
    }
    QPointF point16() {
        const double x = i16();
        return {x, static_cast<double>(i16())};
    }
    QRectF rectF() {
        const QPointF at = pointF();
        const QPointF size = pointF();
        return {at.x(), at.y(), size.x(), size.y()};
    }
    QRectF rect16() {
        const QPointF at = point16();
        const QPointF size = point16();
        return {at.x(), at.y(), size.x(), size.y()};
    }
    std::span<const std::byte> bytes(std::size_t n) {
        if (!need(n))
            return {};
        m_pos += n;
        return m_d.subspan(m_pos - n, n);
    }
    std::span<const std::byte> rest() { return bytes(left()); }
    void skip(std::size_t n) { bytes(n); }
    /// `chars` UTF-16 code units; nothing, and the reader failed, when they do not fit.
    QString utf16(std::size_t chars) {
        if (chars > left() / 2) {
            m_ok = false;
            return {};
        }
        QString s;
        s.reserve(static_cast<qsizetype>(chars));
        for (std::size_t i = 0; i < chars; ++i)
            s.append(QChar(static_cast<char16_t>(u16())));
        return s;
    }
    /// Moves on to the next multiple of four bytes (or the end).
    void align4() {
        const std::size_t pad = (4 - m_pos % 4) % 4;
        m_pos += std::min(pad, left());
    }

private:
    template <std::size_t N> std::uint32_t field(std::size_t at) const {
        if (!holds(at, N))
            return 0;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < N; ++i)
            value |= std::to_integer<std::uint32_t>(m_d[at + i]) << (8 * i);
        return value;
    }
    template <std::size_t N> std::uint32_t next() {
        if (!need(N))
            return 0;
        m_pos += N;
        return field<N>(m_pos - N);
    }
    static float finite(std::uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return std::isfinite(f) ? f : 0.0f;
    }

    std::span<const std::byte> m_d;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

} // namespace picture
