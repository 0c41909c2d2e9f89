// The start-up announcement of the main window: the pages module registers
// the function that shows it, and the main window's background cycle runs
// it (modally, on the cycle's thread) before its first pass.
#pragma once

// Shows the announcement and returns when the user has closed it.
typedef void (*STARTUPNOTICEPROC)();

// Registers (null removes) the announcement's function.
void RegisterStartupNotice(STARTUPNOTICEPROC show);
STARTUPNOTICEPROC FindStartupNotice();
