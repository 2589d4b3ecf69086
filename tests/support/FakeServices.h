// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/AppError.h"
#include "platform/process/ProcessLauncher.h"
#include "platform/registry/RegistryStore.h"

#include <QHash>
#include <QList>

#include <optional>

/// Records every program it is asked to start; fails with `failure` when one is set.
class FakeProcessLauncher final : public process::ProcessLauncher {
public:
    void startDetached(const process::CommandLine& command) override;

    QList<process::CommandLine> started;
    std::optional<AppError> failure;
};

/// Keys and values held in memory, set by the test.
class MemoryRegistry final : public registry::RegistryStore {
public:
    void setValue(registry::Root root, const QString& keyPath, const QString& valueName, registry::RegistryValue value);
    /// A text value, stored with its ending NUL.
    void setText(registry::Root root, const QString& keyPath, const QString& valueName, const QString& text);

    bool keyExists(registry::Root root, const QString& keyPath) const override;
    std::optional<registry::RegistryValue> value(registry::Root root, const QString& keyPath,
                                                 const QString& valueName) const override;

    mutable QStringList lookUps; ///< "key|value" of every value asked for, in order

private:
    QHash<QString, QHash<QString, registry::RegistryValue>> m_values;
};
