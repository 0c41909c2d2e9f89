// The process's cookie store through InternetSetCookie and
// InternetGetCookie: which cookies a URL gets by domain, path, secure and
// expiry, replacing and removing a cookie, the caller's buffer, and bad
// input refused with nothing stored.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Sync.h"
#include "platform/http/Internet.h"

namespace
{
// Checks cookie rules purely through set and get calls, without any network traffic. The store is
// shared by the process, so the fixture empties it before and after each test. Get and Sorted turn
// a lookup into one string, with failures as readable text, so a test can compare a URL's cookies
// with a literal; Sorted is for cases where the order among equal paths is open.
struct CookieStoreTest : ::testing::Test
{
    void SetUp() override { InternetCookies::Clear(); }
    void TearDown() override { InternetCookies::Clear(); }

    // What InternetGetCookie gives the URL, "<none>" for ERROR_NO_MORE_ITEMS.
    static std::string Get(const char* url)
    {
        char buf[512];
        DWORD n = sizeof buf;
        // Other failures put their error number into the text, so a mismatch in a test shows the
        // cause.
        if (!InternetGetCookie(url, nullptr, buf, &n))
            return GetLastError() == ERROR_NO_MORE_ITEMS ? "<none>" : "<error " + std::to_string(GetLastError()) + ">";
        // On success n is the text length without the ending zero, unlike the size reported when
        // the buffer is missing or too small.
        EXPECT_EQ(n, std::string(buf).size());
        return buf;
    }
    // The same, its cookies in name order (the store keeps no order among
    // cookies of one path length).
    static std::string Sorted(const char* url)
    {
        std::string all = Get(url);
        std::vector<std::string> items;
        for (size_t at = 0;;) {
            size_t semi = all.find("; ", at);
            items.push_back(all.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
            if (semi == std::string::npos)
                break;
            at = semi + 2;
        }
        std::sort(items.begin(), items.end());
        std::string out;
        for (const std::string& i : items)
            out += (out.empty() ? "" : "; ") + i;
        return out;
    }
};

TEST_F(CookieStoreTest, AUrlGetsTheCookiesOfItsDomainPathAndScheme)
{
    ASSERT_TRUE(InternetSetCookie("http://www.example.com/", "host", "1"));
    ASSERT_TRUE(InternetSetCookie("http://www.example.com/", "dom", "2; domain=.example.com"));
    ASSERT_TRUE(InternetSetCookie("http://www.example.com/pay/x.html", "dir", "3"));   // path /pay
    ASSERT_TRUE(InternetSetCookie("https://www.example.com/", "sec", "4; secure"));
    // Setting an expired cookie succeeds but leaves nothing behind: "old" appears in none of the
    // expected lists.
    ASSERT_TRUE(InternetSetCookie("http://www.example.com/", "old", "5; expires=Sat, 01-Jan-2000 00:00:00 GMT"));
    ASSERT_TRUE(InternetSetCookie("http://www.example.com/", "later", "6; max-age=3600; path=/"));
    struct Case
    {
        const char* url;
        const char* cookies;
    } cases[] = {
        {"http://www.example.com/", "dom=2; host=1; later=6"},
        {"http://WWW.Example.com/index.html", "dom=2; host=1; later=6"},
        {"http://www.example.com/pay/index.html", "dir=3; dom=2; host=1; later=6"},
        {"http://www.example.com/pay", "dir=3; dom=2; host=1; later=6"},
        {"http://www.example.com/payment", "dom=2; host=1; later=6"},
        {"https://www.example.com/", "dom=2; host=1; later=6; sec=4"},
        {"http://shop.example.com/", "dom=2"}, // a subdomain gets the domain cookie only
        {"http://example.com/", "dom=2"},
        {"http://badexample.com/", "<none>"},
        {"http://example.org/", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sorted(c.url), c.cookies) << c.url;
    // Uses Get because this order is fixed: /pay is longer than "/", so "dir" leads.
    EXPECT_EQ(Get("http://www.example.com/pay/index.html").rfind("dir=3; ", 0), 0u); // the longer path first
}

TEST_F(CookieStoreTest, ASecondSetReplacesAndAPastDateRemoves)
{
    ASSERT_TRUE(InternetSetCookie("http://h.test/", nullptr, "CASTGC=TGT-1"));
    ASSERT_TRUE(InternetSetCookie("http://h.test/", nullptr, "CASTGC=TGT-2"));
    EXPECT_EQ(Get("http://h.test/"), "CASTGC=TGT-2");
    // The value "x" plays no part; the same name, host and path with a past date removes the
    // entry.
    ASSERT_TRUE(InternetSetCookie("http://h.test/", "CASTGC", "x; expires=Thu, 01-Jan-1970 00:00:01 GMT"));
    EXPECT_EQ(Get("http://h.test/"), "<none>");
}

TEST_F(CookieStoreTest, TheCallersBufferIsMeasuredFirst)
{
    ASSERT_TRUE(InternetSetCookie("http://h.test/", "a", "12345"));
    DWORD n = 0;
    // A null buffer is a size query: it succeeds and reports the room needed.
    ASSERT_TRUE(InternetGetCookie("http://h.test/", nullptr, nullptr, &n));
    EXPECT_EQ(n, 8u); // "a=12345" and its ending zero
    char small[4] = "abc";
    // 4 bytes are offered and 8 needed. The call fails but sets n to 8, so a caller can allocate
    // that much and try again.
    n = sizeof small;
    EXPECT_FALSE(InternetGetCookie("http://h.test/", nullptr, small, &n));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(n, 8u);
    EXPECT_STREQ(small, "abc"); // untouched
}

TEST_F(CookieStoreTest, BadInputIsRefusedAndStoresNothing)
{
    struct Case
    {
        const char *url, *name, *data;
    } cases[] = {
        {"ftp://h.test/", "a", "1"},
        {"not a url", "a", "1"},
        {nullptr, "a", "1"},
        {"http://h.test/", nullptr, "novalue"},           // no name
        {"http://h.test/", "a", nullptr},
        {"http://h.test/", "a\tb", "1"},                  // would break the store's line
        {"http://h.test/", "a", "1\r\nSet-Cookie: b=2"},
        {"http://h.test/", "a", "1; domain=other.test"},   // a domain not above the host
        {"http://h.test/", "a", "1; expires=someday"},
        {"http://h.test/", "a", "1; max-age=soon"},
    };
    for (const Case& c : cases) {
        // Cleared each round so that the code left by the previous case cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(InternetSetCookie(c.url, c.name, c.data)) << (c.data ? c.data : "(null)");
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    // Checked once after the loop: a cookie stored by any of the refused calls would still be
    // here.
    EXPECT_TRUE(InternetCookies::All().empty());
    DWORD n = 0;
    // Reading refuses an unsupported scheme as a bad parameter, which differs from the "no more
    // items" code for a valid URL without cookies.
    EXPECT_FALSE(InternetGetCookie("gopher://h.test/", nullptr, nullptr, &n));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}
} // namespace
