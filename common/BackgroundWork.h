// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

class QThreadPool;

/// The program's one pool for background work: decoding pictures for the thumbnail grid and the
/// preview. Every piece of background work runs here, so there is one place that owns it. The pool
/// is never destroyed: a worker stuck on a file that never answers must not hold up the program's
/// end. Safe from any thread.
namespace background {

QThreadPool* pool();

/// Lowers the calling worker thread's priority a few steps below the window's (once per thread),
/// so on a machine with few cores the window's own thread gets a core when it needs one to draw.
void yieldToTheWindow();

} // namespace background
