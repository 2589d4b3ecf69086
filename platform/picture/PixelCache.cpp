// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/PixelCache.h"

#include <algorithm>
#include <atomic>

namespace picture {

// A negative budget becomes 0, and then insert keeps no image of positive size.
PixelCache::PixelCache(std::int64_t budgetBytes) : m_budget(budgetBytes > 0 ? budgetBytes : 0) {}

QImage PixelCache::find(std::uint64_t owner, QSize minSize) const {
    QMutexLocker lock(&m_mutex);
    const auto found = m_byOwner.find(owner);
    if (found == m_byOwner.end())
        return {};
    // The smallest covering rendition by bytes: with 400x300 and 1600x1200 stored and minSize
    // 300x200, 400x300 is returned.
    const Iterator* best = nullptr;
    for (const Iterator& it : found->second) {
        if (it->image.width() < minSize.width() || it->image.height() < minSize.height())
            continue;
        if (!best || it->image.sizeInBytes() < (*best)->image.sizeInBytes())
            best = &it;
    }
    if (!best)
        return {};
    // Splicing keeps every iterator valid.
    m_entries.splice(m_entries.begin(), m_entries, *best);
    return m_entries.front().image;
}

void PixelCache::insert(std::uint64_t owner, const QImage& image) {
    const std::int64_t bytes = image.sizeInBytes();
    // An image larger than the whole budget is turned away before the lock is taken and leaves the
    // cache untouched.
    if (image.isNull() || bytes > m_budget)
        return;
    QMutexLocker lock(&m_mutex);
    auto& list = m_byOwner[owner];
    for (const Iterator& it : list) {
        // A rendition of the same size is only moved to the front: the stored image stays, the new
        // one is dropped, and m_used does not change.
        if (it->image.size() == image.size()) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return;
        }
    }
    m_entries.push_front(Entry{owner, image});
    list.push_back(m_entries.begin());
    m_used += bytes;
    // The new entry is at the front and no larger than the budget, so eviction from the back stops
    // before it.
    evictLocked();
}

void PixelCache::forget(std::uint64_t owner) {
    QMutexLocker lock(&m_mutex);
    const auto found = m_byOwner.find(owner);
    if (found == m_byOwner.end())
        return;
    for (const Iterator& it : found->second) {
        m_used -= it->image.sizeInBytes();
        m_entries.erase(it);
    }
    m_byOwner.erase(found);
}

std::int64_t PixelCache::usedBytes() const {
    QMutexLocker lock(&m_mutex);
    return m_used;
}

// The atomic counter gives concurrent callers distinct ids, starting at 1.
std::uint64_t PixelCache::newOwner() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

// Called with the lock held; an owner whose vector empties is removed from m_byOwner.
void PixelCache::eraseLocked(Iterator it) {
    auto& list = m_byOwner[it->owner];
    list.erase(std::find(list.begin(), list.end(), it));
    if (list.empty())
        m_byOwner.erase(it->owner);
    m_used -= it->image.sizeInBytes();
    m_entries.erase(it);
}

// The least recently used entries sit at the back of m_entries, so they are dropped first.
void PixelCache::evictLocked() {
    while (m_used > m_budget && !m_entries.empty())
        eraseLocked(std::prev(m_entries.end()));
}

} // namespace picture
