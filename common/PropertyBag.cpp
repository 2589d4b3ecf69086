// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/PropertyBag.h"

#include <algorithm>

namespace {
// Property names compare without regard to case, as the stored layouts do.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

QStringList PropertyBag::names() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_entries.size()));
    for (const auto& [name, value] : m_entries)
        out << name;
    return out;
}

const QVariant* PropertyBag::find(const QString& name) const {
    // The search is linear and ignores case. The pointer returned points into the vector and is
    // valid only until the next set, remove or clear.
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return sameName(e.first, name); });
    return it == m_entries.end() ? nullptr : &it->second;
}

void PropertyBag::set(const QString& name, QVariant value) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return sameName(e.first, name); });
    // A new name is appended, which keeps first-write order. An existing entry keeps its place and
    // its first spelling. set("Caption", a) followed by set("CAPTION", b) leaves one entry
    // "Caption" holding b.
    if (it == m_entries.end())
        m_entries.emplace_back(name, std::move(value));
    else
        it->second = std::move(value);
}

void PropertyBag::remove(const QString& name) {
    // Removes every entry whose name matches, whatever its case.
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return sameName(e.first, name); }),
        m_entries.end());
}

bool operator==(const PropertyBag& a, const PropertyBag& b) {
    // Order matters: two bags with the same entries in a different order are unequal. Names
    // compare without case, values with QVariant equality.
    if (a.m_entries.size() != b.m_entries.size())
        return false;
    for (std::size_t i = 0; i < a.m_entries.size(); ++i) {
        if (!sameName(a.m_entries[i].first, b.m_entries[i].first) || a.m_entries[i].second != b.m_entries[i].second)
            return false;
    }
    return true;
}
