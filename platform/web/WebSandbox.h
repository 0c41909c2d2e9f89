// Chromium's sandbox under Qt WebEngine: the engine refuses to start as
// root while its sandbox is on, so for root alone the sandbox is turned
// off (QTWEBENGINE_DISABLE_SANDBOX) before the engine starts, and a log
// line says so; every other user keeps the sandbox.
#pragma once

#include <sys/types.h>

#define WEB_API __attribute__((visibility("default")))

// Turns the engine's sandbox off when euid is root's (0) and says so on
// the log. Returns whether the sandbox is off for the engine after the
// call (also when the environment had turned it off already).
WEB_API bool AfxWebSandboxForUser(uid_t euid);
