// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

/// Folder of the checked-in test files (tests/data).
QString testDataPath(const QString& relative = {});
