// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/thumbnails/AutoVerbMenu.h"

#include <QMenu>

QMenu* createAutoVerbMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("mnuAutoVerb"));
    // Static table of object name and caption; its order is the menu's order, and the object
    // names, not the captions, identify each action.
    static const struct {
        const char* name;
        const char* caption;
    } items[] = {
        {"mnuAutoVerbCopy", "Copy image to clipboard"},
        {"mnuAutoVerbCopyThumbNail", "Copy thumbnail to clipboard"},
        {"mnuAutoVerbView", "View"},
        {"mnuAutoVerbPrint", "Print"},
        {"mnuAutoVerbProperties", "Properties"},
        {"mnuAutoVerbExternalViewer", "Open with external Viewer"},
        {"mnuAutoVerbExternalEditor", "Open with external Editor"},
        {"mnuAutoVerbExternalPrinter", "Open with external Printer"},
    };
    for (const auto& item : items) {
        // Added with no parent-side state changes, so every action starts enabled; the menu owns
        // the actions and `parent` owns the menu.
        QAction* action = menu->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
    }
    return menu;
}
