// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QImage>
#include <QMutex>
#include <QSize>

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

namespace picture {

/// Decoded pixels of file pictures, shared by every picture of one loader and bounded by a memory
/// budget: the least recently used renditions go first. Each entry is one whole picture at some
/// size (a full decode, or a smaller rendition for drawing). QImage is implicitly shared, so a
/// rendition handed out stays valid after it is evicted. Thread-safe.
class PixelCache {
public:
    static constexpr std::int64_t kDefaultBudgetBytes = std::int64_t{256} * 1024 * 1024;

    explicit PixelCache(std::int64_t budgetBytes = kDefaultBudgetBytes);

    /// The smallest stored rendition of `owner` that is at least `minSize` in both directions, or a
    /// null image.
    QImage find(std::uint64_t owner, QSize minSize) const;
    /// Stores a rendition; one larger than the whole budget is not kept.
    void insert(std::uint64_t owner, const QImage& image);
    /// Drops every rendition of `owner` (its picture is gone).
    void forget(std::uint64_t owner);

    std::int64_t usedBytes() const;
    std::int64_t budgetBytes() const { return m_budget; }

    /// A new owner id, unique in this process.
    static std::uint64_t newOwner();

private:
    struct Entry {
        std::uint64_t owner;
        QImage image;
    };
    using Iterator = std::list<Entry>::iterator;
    void eraseLocked(Iterator it);
    void evictLocked();

    std::int64_t m_budget;
    mutable QMutex m_mutex;
    mutable std::list<Entry> m_entries; // most recently used first
    std::unordered_map<std::uint64_t, std::vector<Iterator>> m_byOwner;
    std::int64_t m_used = 0;
};

} // namespace picture
