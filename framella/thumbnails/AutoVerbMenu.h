// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

class QMenu;
class QWidget;

/// The cell's context menu `mnuAutoVerb`: its eight command items, in order, all enabled. Each
/// action's object name is the item's name (mnuAutoVerbCopy, ...), so the commands can be
/// connected by name. The menu is owned by `parent`.
QMenu* createAutoVerbMenu(QWidget* parent);
