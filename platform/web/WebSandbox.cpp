// Chromium's sandbox for the web engine, decided once when the library loads.
#include "platform/web/WebSandbox.h"

#include <QtGlobal>

#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* kDisableSandbox = "QTWEBENGINE_DISABLE_SANDBOX";

bool SandboxOffInEnvironment()
{
    const char* v = std::getenv(kDisableSandbox);
    return v && *v && std::strcmp(v, "0") != 0;
}
} // namespace

bool AfxWebSandboxForUser(uid_t euid)
{
    if (euid != 0)
        return SandboxOffInEnvironment();
    if (!SandboxOffInEnvironment()) {
        setenv(kDisableSandbox, "1", 1);
        qWarning("web: running as root: the web engine's sandbox is turned off (it cannot run as root with it)");
    }
    return true;
}
