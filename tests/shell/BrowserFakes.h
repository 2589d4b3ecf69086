// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "framella/shell/frmBrowser.h"
#include "tests/support/FakeClipboardService.h"
#include "tests/support/FakeDialogService.h"
#include "tests/support/FakePrinterService.h"
#include "tests/support/FakeServices.h"

/// The main window's services, all in memory, for the window tests.
struct BrowserFakes {
    printer::FakePrinterService printers{{QStringLiteral("Office")}, QStringLiteral("Office")};
    FakeClipboardService clipboard;
    FakeProcessLauncher launcher;
    dialogs::FakeDialogService dialogs;
    MemoryRegistry registry;

    // Each call builds a new services value over these same fakes, so the messages a window's
    // dialogs record stay readable here (fakes.dialogs.messages) after that window is gone; the
    // settings come from the caller.
    BrowserServices services(modSetting& settings) {
        return {{printers, clipboard, launcher, dialogs}, registry, settings};
    }
};
