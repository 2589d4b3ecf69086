// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

/// Persisted properties of a control: named values kept in the order they were written. A value
/// equal to its default is not stored; a missing one reads as its default. Controls walk their own
/// property table in a fixed order in ReadProperties / WriteProperties.
class PropertyBag {
public:
    template <typename T> T read(const QString& name, const T& defaultValue) const {
        const QVariant* v = find(name);
        if (!v || !v->canConvert<T>())
            return defaultValue;
        return v->value<T>();
    }

    template <typename T> void write(const QString& name, const T& value, const T& defaultValue) {
        if (value == defaultValue)
            remove(name);
        else
            set(name, QVariant::fromValue(value));
    }

    /// Stores a value of any type, or removes the entry when it equals the default.
    void writeVariant(const QString& name, const QVariant& value, const QVariant& defaultValue) {
        if (value == defaultValue)
            remove(name);
        else
            set(name, value);
    }

    /// The stored value of a name (without regard to case), or null.
    const QVariant* find(const QString& name) const;
    bool contains(const QString& name) const { return find(name) != nullptr; }
    /// Stored names, in the order they were first written.
    QStringList names() const;
    bool isEmpty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

    friend bool operator==(const PropertyBag& a, const PropertyBag& b);

private:
    void set(const QString& name, QVariant value);
    void remove(const QString& name);

    std::vector<std::pair<QString, QVariant>> m_entries;
};
