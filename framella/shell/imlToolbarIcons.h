// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

/// The main window's icon set: one icon per key ("Print", "Up One Level", ...), taken from the
/// desktop icon theme and drawn by hand where the theme has none. GUI thread only.
namespace imlToolbarIcons {

/// Every key of the set, in its order.
QStringList Keys();
/// The theme's icon for `key`, or the drawn one; a null icon for an unknown key.
QIcon Icon(const QString& key);
/// The drawn icon for `key` (24 px and 16 px), without asking the theme.
QIcon DrawnIcon(const QString& key);
/// The program's own window icon.
QIcon WindowIcon();

} // namespace imlToolbarIcons
