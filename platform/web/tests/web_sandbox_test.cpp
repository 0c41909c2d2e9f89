// The web engine's sandbox is turned off for root only, and a setting the
// environment already holds is kept.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/web/WebSandbox.h"

namespace
{
struct Case {
    const char* name;
    uid_t euid;
    const char* before; // the variable before the call (null: unset)
    bool off;
    const char* after; // the variable after the call (null: unset)
};

TEST(WebSandbox, OffForRootOnly)
{
    const Case cases[] = {
        {"root, unset", 0, nullptr, true, "1"},
        {"root, asked on", 0, "0", true, "1"},
        {"root, already off", 0, "1", true, "1"},
        {"user, unset", 1000, nullptr, false, nullptr},
        {"user, asked on", 1000, "0", false, "0"},
        {"user, turned off by hand", 1000, "1", true, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            setenv("QTWEBENGINE_DISABLE_SANDBOX", c.before, 1);
        else
            unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        testing::internal::CaptureStderr();
        EXPECT_EQ(AfxWebSandboxForUser(c.euid), c.off);
        std::string log = testing::internal::GetCapturedStderr();
        const char* v = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
        if (c.after)
            EXPECT_STREQ(v, c.after);
        else
            EXPECT_EQ(v, nullptr);
        // The log says so exactly when this call turned the sandbox off.
        bool turned = c.euid == 0 && !(c.before && std::string(c.before) != "0");
        EXPECT_EQ(log.find("sandbox is turned off") != std::string::npos, turned) << log;
    }
}
} // namespace
