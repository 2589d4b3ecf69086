// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/FakeServices.h"

#include "platform/registry/RegistryFile.h"

// startDetached throws the set failure, or otherwise records the command. MemoryRegistry files
// each value under keyIdentity of root and path, with the value name in lower case, so lookups
// ignore the case of value names. setText stores UTF-8 with an ending NUL as kText. keyExists is
// true only once a value has been set under the key. value() logs "key|value" before searching, so
// misses are logged too.
void FakeProcessLauncher::startDetached(const process::CommandLine& command) {
    if (failure)
        throw *failure;
    started << command;
}

void MemoryRegistry::setValue(registry::Root root, const QString& keyPath, const QString& valueName,
                              registry::RegistryValue value) {
    m_values[registry::keyIdentity(root, keyPath)].insert(valueName.toLower(), std::move(value));
}

void MemoryRegistry::setText(registry::Root root, const QString& keyPath, const QString& valueName,
                             const QString& text) {
    setValue(root, keyPath, valueName, {registry::types::kText, text.toUtf8() + '\0'});
}

bool MemoryRegistry::keyExists(registry::Root root, const QString& keyPath) const {
    return m_values.contains(registry::keyIdentity(root, keyPath));
}

std::optional<registry::RegistryValue> MemoryRegistry::value(registry::Root root, const QString& keyPath,
                                                             const QString& valueName) const {
    lookUps << keyPath + QLatin1Char('|') + valueName;
    const auto key = m_values.constFind(registry::keyIdentity(root, keyPath));
    if (key == m_values.constEnd())
        return std::nullopt;
    const auto v = key->constFind(valueName.toLower());
    if (v == key->constEnd())
        return std::nullopt;
    return *v;
}
