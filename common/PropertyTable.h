// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/PropertyBag.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

/// The persisted properties of one kind of control, declared once: name, type, default and
/// accessors, in store order. The one table drives InitProperties (every property to its default),
/// ReadProperties (stored value or default), WriteProperties (only values that differ from their
/// default) and the names that a setter reports as changed. A stored value that cannot be read
/// back as the property's type (a damaged entry) reads as the default. Build one table per class
/// (a function-local static) and share it between every instance; GUI thread only.
template <typename Owner> class PropertyTable {
public:
    /// One property. `get` and `set` are the control's public accessors; `defaultFor` gives the
    /// default for an instance (most are constants, some follow the host, as an ambient font does).
    struct Entry {
        QString name;
        std::function<QVariant(const Owner&)> get;
        std::function<void(Owner&, const QVariant&)> set;
        std::function<QVariant(const Owner&)> defaultFor;
        std::function<bool(const QVariant&, QVariant&)> convert;
        bool alwaysStored = false; ///< written even when it equals its default
    };

    /// Declares a property of type T with a constant default. `get` is callable as T(const Owner&)
    /// (a const member function works), `set` as void(Owner&, T) (a member function works).
    template <typename T, typename Get, typename Set>
    PropertyTable& add(const char* name, T defaultValue, Get get, Set set) {
        return addWithDefault<T>(
            name, [defaultValue](const Owner&) { return defaultValue; }, std::move(get), std::move(set));
    }

    /// The same with a default that depends on the instance.
    template <typename T, typename DefaultFor, typename Get, typename Set>
    PropertyTable& addWithDefault(const char* name, DefaultFor defaultFor, Get get, Set set) {
        Entry e;
        e.name = QString::fromLatin1(name);
        e.get = [get](const Owner& o) { return QVariant::fromValue<T>(static_cast<T>(std::invoke(get, o))); };
        e.set = [set](Owner& o, const QVariant& v) { std::invoke(set, o, v.value<T>()); };
        e.defaultFor = [defaultFor](const Owner& o) { return QVariant::fromValue<T>(static_cast<T>(defaultFor(o))); };
        e.convert = [](const QVariant& stored, QVariant& out) { return convertTo<T>(stored, out); };
        m_entries.push_back(std::move(e));
        return *this;
    }

    /// A property that is written even when it equals `fallbackFor`, which only stands in for a
    /// missing or unreadable stored value.
    template <typename T, typename FallbackFor, typename Get, typename Set>
    PropertyTable& addAlwaysStored(const char* name, FallbackFor fallbackFor, Get get, Set set) {
        addWithDefault<T>(name, std::move(fallbackFor), std::move(get), std::move(set));
        m_entries.back().alwaysStored = true;
        return *this;
    }

    /// Every property to its default, in table order (a control placed new).
    void initialise(Owner& owner) const {
        for (const Entry& e : m_entries)
            e.set(owner, e.defaultFor(owner));
    }

    /// Every property from the bag (names without regard to case), or its default when missing or
    /// unreadable, in table order.
    void read(Owner& owner, const PropertyBag& bag) const {
        for (const Entry& e : m_entries) {
            QVariant value;
            const QVariant* stored = bag.find(e.name);
            if (!stored || !e.convert(*stored, value))
                value = e.defaultFor(owner);
            e.set(owner, value);
        }
    }

    /// Every property that differs from its default, in table order; equal ones are removed.
    void write(const Owner& owner, PropertyBag& bag) const {
        for (const Entry& e : m_entries)
            bag.writeVariant(e.name, e.get(owner), e.alwaysStored ? QVariant() : e.defaultFor(owner));
    }

    /// The declared name spelled as the table has it, or an empty string for an unknown name.
    QString nameOf(const QString& name) const {
        for (const Entry& e : m_entries) {
            if (e.name.compare(name, Qt::CaseInsensitive) == 0)
                return e.name;
        }
        return {};
    }
    bool contains(const QString& name) const { return !nameOf(name).isEmpty(); }
    QStringList names() const {
        QStringList out;
        for (const Entry& e : m_entries)
            out << e.name;
        return out;
    }
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    template <typename T> static bool convertTo(const QVariant& stored, QVariant& out) {
        const QMetaType type = QMetaType::fromType<T>();
        if (stored.metaType() == type) {
            out = stored;
            return true;
        }
        if constexpr (std::is_arithmetic_v<T>) {
            // Numbers may come back as text or as another number type; text that is no number is
            // damage, not zero.
            QVariant copy = stored;
            if (stored.metaType() == QMetaType::fromType<QString>()) {
                bool ok = false;
                const QString text = stored.toString().trimmed();
                if constexpr (std::is_same_v<T, bool>) {
                    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("-1") ||
                        text == QLatin1String("1")) {
                        out = QVariant::fromValue(true);
                        return true;
                    }
                    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0")) {
                        out = QVariant::fromValue(false);
                        return true;
                    }
                    return false;
                } else if constexpr (std::is_floating_point_v<T>) {
                    const double d = text.toDouble(&ok);
                    if (!ok)
                        return false;
                    out = QVariant::fromValue(static_cast<T>(d));
                    return true;
                } else if constexpr (std::is_signed_v<T>) {
                    const qlonglong n = text.toLongLong(&ok, 0);
                    if (!ok || n < static_cast<qlonglong>(std::numeric_limits<T>::min()) ||
                        n > static_cast<qlonglong>(std::numeric_limits<T>::max()))
                        return false;
                    out = QVariant::fromValue(static_cast<T>(n));
                    return true;
                } else {
                    const qulonglong n = text.toULongLong(&ok, 0);
                    if (!ok || n > static_cast<qulonglong>(std::numeric_limits<T>::max()))
                        return false;
                    out = QVariant::fromValue(static_cast<T>(n));
                    return true;
                }
            }
            if (!copy.canConvert(type) || !copy.convert(type))
                return false;
            out = copy;
            return true;
        } else {
            QVariant copy = stored;
            if (!copy.canConvert(type) || !copy.convert(type))
                return false;
            out = copy;
            return true;
        }
    }

    std::vector<Entry> m_entries;
};
