// The information pages' addresses from the template of parameter 0602.
#include <gtest/gtest.h>

#include "pages/InfoPageAddress.h"

namespace
{
// For a product, every @gqdm@ is replaced by the code. For the announcement, ggtx.html becomes
// xtgg.html and each parameter with the placeholder keeps only its name: "GQDM=@gqdm@&b=@gqdm@"
// turns into "GQDM&b", while "a=1" stays.
TEST(InfoPageAddress, ProductAndAnnouncementAddresses)
{
    const struct
    {
        const char* templ;
        const char* product; // for code 000001
        const char* announcement;
    } cases[] = {
        {"http://127.0.0.1:8080/ggtx.html?GQDM=@gqdm@", "http://127.0.0.1:8080/ggtx.html?GQDM=000001",
         "http://127.0.0.1:8080/xtgg.html?GQDM"},
        {"http://h/ggtx.html?a=1&GQDM=@gqdm@&b=@gqdm@", "http://h/ggtx.html?a=1&GQDM=000001&b=000001",
         "http://h/xtgg.html?a=1&GQDM&b"},
        {"http://h/info.html", "http://h/info.html", "http://h/info.html"},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(BuildProductPageAddress(c.templ, "000001"), c.product) << c.templ;
        EXPECT_EQ(BuildAnnouncementAddress(c.templ), c.announcement) << c.templ;
    }
    // A null template counts as an empty one.
    EXPECT_EQ(BuildProductPageAddress(nullptr, "1"), "");
}

// The scheme is compared without regard to case and must be followed by "//" and a host; a path is
// not needed. A leading space is not skipped, and null is simply no web address.
TEST(InfoPageAddress, OnlyHttpAndHttpsAddressesWithAHostAreWebAddresses)
{
    const struct
    {
        const char* address;
        BOOL web;
    } cases[] = {
        {"http://127.0.0.1:8080/ggtx.html?GQDM=1", TRUE},
        {"HTTPS://ex.test/q", TRUE},
        {"http://h", TRUE},
        {"http:///ggtx.html", FALSE}, // no host: a browser would take the path for one
        {"http://", FALSE},
        {"https:?q", FALSE},
        {"file:///etc/passwd", FALSE},
        {"javascript:alert(1)", FALSE},
        {"about:blank", FALSE},
        {"/usr/bin/xterm", FALSE},
        {" http://h/", FALSE},
        {"", FALSE},
        {nullptr, FALSE},
    };
    // The message prints "null" itself, since a null char pointer must not be streamed.
    for (const auto& c : cases)
        EXPECT_EQ(IsWebAddress(c.address), c.web) << (c.address ? c.address : "null");
}
} // namespace
