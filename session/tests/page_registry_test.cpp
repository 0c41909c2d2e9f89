// The page registry, the order ticket on the wire between windows, and the
// shared text, date and number helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "session/OrderTicket.h"
#include "session/PageRegistry.h"
#include "session/SharedHelpers.h"

namespace
{
// Copies of the last WM_COPYDATA message. The sender's block may be read only while the message is
// being handled, so the tests look at these afterwards.
tagORDERTICKETINFO g_received;
ULONG_PTR g_dwData = 0;
DWORD g_cbData = 0;
WPARAM g_wParam = 0;

// The 42 comes back through SendOrderTicket when ReadOrderTicket accepts the block, which shows
// the round trip worked. The raw bytes are kept as well, so the layout can be checked apart from
// the reader.
LRESULT CALLBACK PanelProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COPYDATA)
    {
        auto* data = (COPYDATASTRUCT*)lp;
        g_dwData = data->dwData;
        g_cbData = data->cbData;
        g_wParam = wp;
        memcpy(&g_received, data->lpData, sizeof g_received);
        tagORDERTICKETINFO ticket;
        return ReadOrderTicket(data, &ticket) ? 42 : 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

HWND MakePanel()
{
    // A window class name can be registered only once while it is in use, but a panel may be made
    // more than once.
    static bool registered = false;
    if (!registered)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = &PanelProc;
        wc.lpszClassName = "TicketPanel";
        RegisterClass(&wc);
        registered = true;
    }
    return CreateWindowEx(0, "TicketPanel", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                          nullptr);
}
} // namespace

TEST(PageRegistry, NoDuplicatesAndRemovalInPlace)
{
    g_arrPageWnds.RemoveAll();
    HWND a = (HWND)0x10, b = (HWND)0x20, c = (HWND)0x30;
    RegisterPageWnd(a);
    RegisterPageWnd(b);
    RegisterPageWnd(a);
    RegisterPageWnd(nullptr);
    RegisterPageWnd(c);
    ASSERT_EQ(g_arrPageWnds.GetSize(), 3);
    EXPECT_EQ(FindPageWnd(b), 1);
    UnregisterPageWnd((HWND)0x99);
    EXPECT_EQ(g_arrPageWnds.GetSize(), 3);
    UnregisterPageWnd(b);
    EXPECT_EQ(FindPageWnd(b), -1);
    // Removal closes the gap: c moves from 2 to 1, so an index found earlier may be stale after an
    // unregister.
    EXPECT_EQ(FindPageWnd(c), 1);
    EXPECT_EQ(FindPageWnd(a), 0);
    g_arrPageWnds.RemoveAll();
}

TEST(PageRegistry, DetachedWindowsAreDeleted)
{
    // Static because a member of a local class cannot use the function's automatic variables.
    static int deleted = 0;
    struct Counted : CWnd
    {
        ~Counted() override { ++deleted; }
    };
    // The array owns what is added here. DeleteDetachedWindows must also empty it, or a second
    // call would delete the same objects again.
    g_arrDetachedWnds.Add(new Counted);
    g_arrDetachedWnds.Add(new Counted);
    DeleteDetachedWindows();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(g_arrDetachedWnds.GetSize(), 0);
}

TEST(OrderTicket, SixtyFourBytesAtTheirOffsetsThroughWmCopyData)
{
    HWND panel = MakePanel();
    EXPECT_EQ(SendOrderTicket(panel, 7, "CQ", "100001", nullptr, 55, -1, 6.62, TICKETFOCUS_PRICE, 12),
              42);
    EXPECT_EQ(g_dwData, 64u);
    EXPECT_EQ(g_cbData, 64u);
    EXPECT_EQ(g_wParam, 7u);
    const unsigned char* bytes = (const unsigned char*)&g_received;
    // The size and three texts take 4 + 8 + 8 + 16 = 36 bytes, three 4-byte numbers reach 48, and
    // the 8-byte price and two more numbers end at 64. The number at 44 keeps the price on a
    // multiple of 8. Agreement lies before focus, though the call passes focus first.
    int32_t size, category, quantity, reserved, agreement, focus;
    double price;
    memcpy(&size, bytes, 4);
    memcpy(&category, bytes + 36, 4);
    memcpy(&quantity, bytes + 40, 4);
    memcpy(&reserved, bytes + 44, 4);
    memcpy(&price, bytes + 48, 8);
    memcpy(&agreement, bytes + 56, 4);
    memcpy(&focus, bytes + 60, 4);
    EXPECT_EQ(size, 64);
    EXPECT_STREQ((const char*)bytes + 4, "CQ");
    EXPECT_STREQ((const char*)bytes + 12, "100001");
    // A null account leaves sixteen zero bytes.
    for (int i = 20; i < 36; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(category, 55);
    EXPECT_EQ(quantity, -1);
    EXPECT_EQ(reserved, 0);
    EXPECT_EQ(price, 6.62);
    EXPECT_EQ(agreement, 12);
    EXPECT_EQ(focus, 2);

    // Long texts are cut so every field keeps its terminator, never inside
    // a double-byte character.
    SendOrderTicket(panel, 0, "EXCHANGE-LONG", "1234567890", "账户一二三四五六七八", 1, 100, 0, 1, 0);
    EXPECT_STREQ(g_received.szExchange, "EXCHANG");
    EXPECT_STREQ(g_received.szCode, "1234567");
    // One of the sixteen bytes is the terminator. Seven two-byte characters fill 14; the eighth
    // would lose its second byte, so it is left out whole.
    EXPECT_EQ(strlen(g_received.szAccount), 14u);
    EXPECT_STREQ(g_received.szAccount, "账户一二三四五");
    DestroyWindow(panel);
    EXPECT_EQ(SendOrderTicket(nullptr, 0, "CQ", "1", "A", 1, 1, 1.0, 1, 0), 0);
}

TEST(OrderTicket, ReadOnlyWhatIsAWholeTicket)
{
    tagORDERTICKETINFO sent{};
    sent.nSize = 64;
    memset(sent.szCode, 'x', sizeof sent.szCode); // no terminator on the wire
    sent.nQuantity = 300;
    // The message's dwData, the block length and the ticket's own size must each be 64; the last
    // three cases break one apiece.
    struct Case
    {
        ULONG_PTR dwData;
        DWORD cbData;
        int32_t size;
        bool ok;
    } cases[] = {{64, 64, 64, true}, {63, 64, 64, false}, {64, 60, 64, false}, {64, 64, 60, false}};
    for (const Case& c : cases)
    {
        sent.nSize = c.size;
        COPYDATASTRUCT data{c.dwData, c.cbData, &sent};
        tagORDERTICKETINFO got;
        // A recognisable fill: a refused ticket must leave the caller's struct as it was.
        memset(&got, 0x5A, sizeof got);
        EXPECT_EQ(ReadOrderTicket(&data, &got) != 0, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(got.nQuantity, 300);
            // Eight 'x' came in, so the reader has to put a terminator in the last byte, and seven
            // remain.
            EXPECT_EQ(strlen(got.szCode), 7u);
        }
        else
            EXPECT_EQ(got.nQuantity, 0x5A5A5A5A);
    }
    EXPECT_FALSE(ReadOrderTicket(nullptr, &sent));
}

TEST(SharedHelpers, PriceDecimals)
{
    // 0.999 already counts as a whole step and gives no decimals. 0.00001 would need five decimals
    // and falls back to 2.
    struct Case
    {
        double step;
        int decimals;
    } cases[] = {{1, 0}, {0.999, 0}, {0.5, 1}, {0.1, 1}, {0.01, 2}, {0.005, 3}, {0.0001, 4}, {0.00001, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(GetPriceDecimals(c.step), c.decimals) << c.step;
}

TEST(SharedHelpers, SplitStringKeepsNonEmptyPiecesAndAppends)
{
    CStringArray pieces;
    pieces.Add("old");
    // Unlike with SplitAtChar, earlier entries stay and empty pieces are dropped. The result
    // counts only the pieces added, 2 here against 3 in the array.
    EXPECT_EQ(SplitString(";a;;b;", ";", pieces), 2);
    ASSERT_EQ(pieces.GetSize(), 3);
    EXPECT_EQ(pieces[1], "a");
    EXPECT_EQ(pieces[2], "b");
    // A trail byte equal to a separator does not split ("乗" is 0x81 0x5C,
    // the trail byte a backslash; "亅" 0x81 0x7C holds a '|').
    pieces.RemoveAll();
    EXPECT_EQ(SplitString("\x81\x7c|x", "|", pieces), 2);
    EXPECT_EQ(pieces[0], "\x81\x7c");
}

TEST(SharedHelpers, DatesAndWorkingDays)
{
    time_t t = 0;
    ASSERT_TRUE(ParseDateTime("2024-03-01", &t));
    struct tm local = {};
    localtime_r(&t, &local);
    EXPECT_EQ(local.tm_year, 124);
    EXPECT_EQ(local.tm_mon, 2);
    EXPECT_EQ(local.tm_mday, 1);
    EXPECT_EQ(local.tm_hour, 0);
    ASSERT_TRUE(ParseDateTime("2024/3/1 9:5", &t));
    localtime_r(&t, &local);
    EXPECT_EQ(local.tm_hour * 100 + local.tm_min, 905);
    EXPECT_EQ(local.tm_sec, 0);
    // Dates that mktime would roll over, such as 2023-02-29 into March 1, have to be refused, and
    // so do missing parts.
    for (const char* bad : {"2024-03", "2024-13-01", "2023-02-29", "2024-01-01 25:00", "", "a-b-c"})
        EXPECT_FALSE(ParseDateTime(bad, &t)) << bad;

    // The steps pass over Saturdays and Sundays: six days from Friday 1 March are 4 to 8 March and
    // then Monday 11. Zero leaves the day alone.
    struct Case
    {
        const char* from;
        int n;
        const char* to;
    } cases[] = {{"2024-03-01", 1, "2024-03-04"},  // Friday + 1 = Monday
                 {"2024-03-04", -1, "2024-03-01"}, // Monday - 1 = Friday
                 {"2024-03-06", 0, "2024-03-06"},
                 {"2024-03-02", 1, "2024-03-04"},  // Saturday + 1 = Monday
                 {"2024-03-01", 6, "2024-03-11"}};
    for (const Case& c : cases)
    {
        time_t from, to;
        ASSERT_TRUE(ParseDateTime(c.from, &from));
        ASSERT_TRUE(ParseDateTime(c.to, &to));
        AddWorkingDays(&from, c.n);
        struct tm a = {}, b = {};
        localtime_r(&from, &a);
        localtime_r(&to, &b);
        EXPECT_EQ(a.tm_yday, b.tm_yday) << c.from << " " << c.n;
    }
}

TEST(SharedHelpers, ThousandsSeparatorsBoundedByTheBuffer)
{
    struct Case
    {
        const char* in;
        const char* out;
        int result;
    } cases[] = {{"1234567.89", "1,234,567.89", 1}, {"-1234", "-1,234", 1}, {"-123", "-123", 1},
                 {"999", "999", 1},                 {"1000", "1,000", 1},   {"12.5", "12.5", 1},
                 {"", "", -1}};
    for (const Case& c : cases)
    {
        char buffer[64] = {};
        strcpy(buffer, c.in);
        char* start = nullptr;
        EXPECT_EQ(InsertThousandsSeparators(buffer, sizeof buffer, &start), c.result) << c.in;
        EXPECT_STREQ(buffer, c.out);
        if (c.result == 1)
            EXPECT_EQ(start, buffer);
    }
    // A sweep over buffer sizes: the commas are written only when they fit,
    // and never a byte past the buffer.
    const char* text = "1234567";
    for (int size = 1; size <= 12; ++size)
    {
        char buffer[16];
        memset(buffer, '#', sizeof buffer);
        strcpy(buffer, text);
        // Sizes below 8 are raised to 8, the room the seven digits and their terminator already
        // take.
        int result = InsertThousandsSeparators(buffer, size < 8 ? 8 : size, nullptr);
        // "1,234,567" takes nine characters and a terminator, so 8 and 9 fail with the text
        // untouched and 10 to 12 succeed.
        bool fits = (size < 8 ? 8 : size) >= 10;
        EXPECT_EQ(result, fits ? 1 : -1) << size;
        EXPECT_STREQ(buffer, fits ? "1,234,567" : text);
        for (int i = (size < 8 ? 8 : size); i < 16; ++i)
            EXPECT_EQ(buffer[i], '#') << size;
    }
    // With 86 commas and the terminator this would need 347 bytes and fit into 400, so the refusal
    // comes from the length of the number, not from the buffer.
    std::string huge(260, '1');
    char big[400] = {};
    strcpy(big, huge.c_str());
    EXPECT_EQ(InsertThousandsSeparators(big, sizeof big, nullptr), -1);
    EXPECT_EQ(std::string(big), huge);
}
