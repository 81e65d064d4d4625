#pragma once

// AttachDebugConsole: on Windows a GUI program opens a console for diagnostics when it was
// started without one under a debugger. A Linux program always keeps the standard output
// and error it was started with, so there is nothing to open: this only flushes them.

namespace korvel::runner {

void AttachDebugConsole();

}  // namespace korvel::runner
