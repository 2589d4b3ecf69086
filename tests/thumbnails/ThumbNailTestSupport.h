// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/ErrorReport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

/// A reporter that answers Yes and remembers how often it was asked.
class CountingReporter final : public ErrorReporter {
public:
    bool askContinue(const QString&, const QString&) override {
        ++asked;
        return true;
    }
    int asked = 0;
};

inline const QString kBrowserPattern = QStringLiteral("*.BMP;*.EMF;*.JPG;*.GIF;*.PCX");
