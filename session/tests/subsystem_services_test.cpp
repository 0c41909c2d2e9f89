// What the session layer and the pages take from the libraries below them,
// as they rely on it: record sets and their lookups, the configuration
// store and the list helpers; the request object's packet forms, its answer
// items and the list splitter, and the password's transport form; the combo
// box's values and the captcha's text.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/FixCall.h"
#include "comm/FixCallHost.h"
#include "comm/FixPacket.h"
#include "comm/ObjectPool.h"
#include "comm/PasswordCipher.h"
#include "comm/StdFixComm.h"
#include "controls/FlexComboBox.h"
#include "controls/SecurityCode.h"
#include "platform/ui/Afx.h"
#include "records/Base64.h"
#include "records/Configure.h"
#include "records/FixRecord.h"
#include "records/MemRecord.h"
#include "records/StringFunc.h"
#include "tests/support/TestSupport.h"

using namespace OrloComm;

namespace
{
// Columns are numbered in table order, so 605 is 0, 507 is 1 and 508 is 2. The entry with identity
// 0 ends the table, which is why 999 after it never becomes a field. The types matter to the
// values below: C8 keeps eight characters and R9.3 shows three decimals.
const tagFIXHEADERINFO kTable[] = {
    {605, "khh", "C8", 1},
    {507, "code", "N4", 2},
    {508, "price", "R9.3", 0},
    {0, "ignored", "C4", 0},
    {999, "after", "C4", 0},
};

// A connection that takes every packet and answers nothing.
class QuietHost : public CFixCallHost
{
public:
    LONG NextPacketId() override { return ++m_ids; }
    BOOL AddPending(CFixCall*) override { return TRUE; }
    BOOL RemovePending(CFixCall*) override { return TRUE; }
    // Reports the full length as sent, so a call on this host sees no sending error.
    LONG SendReq(char*, int length, BOOL) override { return length; }
    BOOL IsReceiveStopping() override { return FALSE; }
    CIOBuffer* AllocatePacketBuffer() override { return nullptr; }

private:
    LONG m_ids = 0;
};

// The body of a built request after its header items.
std::string BodyAfterFunction(CFixCall* call)
{
    // Copied by length from behind the fixed header, so the search below sees just the items.
    std::string packet(call->GetPacket() + FIX_HEADER_SIZE,
                       (size_t)call->GetPacketLength() - FIX_HEADER_SIZE);
    // Relies on 35 being the last header item: the text after its closing 0x01 is the body. If 35
    // were absent, npos + 1 wraps to 0 and the whole packet comes back, which makes the comparison
    // in the test fail.
    size_t at = packet.find("35=");
    return packet.substr(packet.find('\x01', at) + 1);
}
} // namespace

TEST(RecordServices, FixRecordFieldsLookupsAndCopies)
{
    CFixRecord rec;
    EXPECT_EQ(rec.GetCount(), 0); // an owned, empty set on first use
    rec.Create(kTable);
    ASSERT_EQ(rec.GetFCount(), 3); // the table ends at identity 0
    EXPECT_EQ(rec.FindIndex(507), 1);
    EXPECT_EQ(rec.FindIndex(999), -1);
    EXPECT_EQ(rec.GetIndexID(2), 508u);
    // An index past the last column gives identity 0, the same value that ends a table.
    EXPECT_EQ(rec.GetIndexID(7), 0u);

    CMemRecord* set = rec.GetMemRecord();
    // The appended row becomes the current one, and Set without a row number writes there. The
    // first three values therefore go to row 0 and those after the next Append to row 1.
    set->Append(nullptr, true);
    rec.Set(605, "123456789012"); // cut to the width
    rec.Set(507, "42x");          // atol
    rec.Set(508, 10.25);
    set->Append(nullptr, true);
    rec.Set(605, "0002");
    rec.Set(507, (LONG)-7);
    rec.Set(508, "3.5");
    rec.Set(999, "nothing"); // a field the set lacks is ignored
    // Text and number are two views of one field: 10.25 is stored as "10.250" and reads as the
    // whole number 10, and 3.5 reads as 3, cut and not rounded. The last case asks for a row that
    // does not exist and gets empty text and 0.
    struct Case
    {
        UINT id;
        int row;
        const char* text;
        LONG number;
    } cases[] = {
        {605, 0, "12345678", 12345678}, {507, 0, "42", 42}, {508, 0, "10.250", 10},
        {605, 1, "0002", 2},            {507, 1, "-7", -7}, {508, 1, "3.500", 3},
        {999, 0, "", 0},                {605, 9, "", 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(std::string(rec.Get(c.id, c.row)), c.text) << c.id << "/" << c.row;
        EXPECT_EQ(rec.GetLong(c.id, c.row), c.number) << c.id << "/" << c.row;
    }
    EXPECT_EQ(rec.GetDouble(999, 0), 0.0);
    // A missing column never reads below 0.
    EXPECT_FALSE(rec.GetLong(999, 1) < 0);

    // Every pair has to match in the same row. The second call finds 605 in row 1, but its 507 is
    // -7 and not 7, so the result is -1.
    EXPECT_EQ(rec.LocateEx({{605, "0002"}, {507, "-7"}}), 1);
    EXPECT_EQ(rec.LocateEx({{605, "0002"}, {507, "7"}}), -1);

    // Append takes the layout when it has none and copies by identity.
    CFixRecord copy;
    // Copies source row 1 into a set without fields; it arrives there as row 0 and becomes the
    // current row.
    copy.Append(&rec, 1);
    EXPECT_EQ(copy.GetCount(), 1);
    EXPECT_EQ(copy.GetMemRecord()->GetNo(), 0);
    EXPECT_EQ(std::string(copy.Get(605, 0)), "0002");
    // A deep copy does not follow the source.
    CFixRecord deep;
    deep = rec;
    // Changes row 1 of the source after the copy. From here on "0002" no longer occurs in it,
    // which the search for that value below depends on.
    rec.Set(605, "9999", 1);
    EXPECT_EQ(std::string(deep.Get(605, 1)), "0002");
    EXPECT_EQ(deep.GetCount(), 2);

    // A stable sort on one column, then a search by it: rows "12345678"
    // (42), "9999" (-7) and a second "12345678" (5).
    set->Append(nullptr, true);
    rec.Set(605, "12345678");
    rec.Set(507, (LONG)5);
    // Column 0 compares as text, so "12345678" comes before "9999" although the number is larger.
    // The two equal rows keep their order, 42 before 5, and the row with -7 moves from 1 to 2.
    set->Sort(0, true, 0, -1);
    EXPECT_EQ(rec.GetLong(507, 0), 42);
    EXPECT_EQ(rec.GetLong(507, 1), 5);
    EXPECT_EQ(std::string(rec.Get(605, 2)), "9999");
    // Of equal rows the first is returned. This search follows the sort on the same column; keep
    // that order when changing the test.
    EXPECT_EQ(set->Find(0, "12345678"), 0);
    EXPECT_EQ(set->Find(0, "9999"), 2);
    EXPECT_EQ(set->Find(0, "0002"), -1);
    EXPECT_EQ(set->Find(9, "9999"), -1);
    set->Go(1);
    // Row number -1 means the current row, here the one holding 5 that Go selected. "9999" then
    // moves up from row 2 to row 1.
    set->Delete(-1);
    EXPECT_EQ(rec.GetCount(), 2);
    EXPECT_EQ(std::string(rec.Get(605, 1)), "9999");
    // Removes the rows but keeps the fields, and leaves no current row, hence -1.
    set->Zap();
    EXPECT_EQ(rec.GetCount(), 0);
    EXPECT_EQ(set->GetNo(), -1);
    EXPECT_EQ(rec.GetFCount(), 3);
}

TEST(RecordServices, ConfigurationStoreAndListHelpers)
{
    testsupport::TempDir dir;
    std::string profile = dir.file("Brindlecove.INI");
    // Has to come before the first write, so that the values go into the temporary directory.
    SetProfileName(profile.c_str());
    EXPECT_TRUE(WriteConfigure("SYSTEM", "WTFS", "8"));
    EXPECT_FALSE(WriteConfigure("SYSTEM", "WTFS", "8")); // unchanged: not written
    EXPECT_TRUE(WriteConfigure("SYSTEM", "N", 250));
    struct Case
    {
        const char* key;
        int def, low, high, want;
    } ints[] = {
        {"N", 1, 0, 100, 100},   // clamped
        {"N", 1, 100, 0, 250},   // no range when lowest >= highest
        {"NONE", 500, 0, 100, 500}, // the default, unclamped
    };
    for (const Case& c : ints)
        EXPECT_EQ(ReadConfigInt("SYSTEM", c.key, c.def, c.low, c.high), c.want) << c.key;
    EXPECT_EQ(std::string(ReadConfigure("SYSTEM", "NONE", "dflt")), "dflt");
    // The type of the default picks the overload: with FALSE the stored "8" is read as a truth
    // value, and it counts as true without being 1.
    EXPECT_TRUE(ReadConfigure("SYSTEM", "WTFS", FALSE));

    char buf[8];
    // The result is a length in bytes: two for "2," and two for each Chinese character in the GBK
    // code page, 6 in all. With the terminator that just fits the 8 byte buffer.
    EXPECT_EQ(GetSubString("1,买入|2,卖出", '|', 1, buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "2,卖出");
    EXPECT_EQ(GetSubString("a|b", '|', 5, buf, sizeof buf), -1);
    // A missing item also empties the buffer, so the "2,卖出" of the call before does not linger.
    EXPECT_STREQ(buf, "");
    // The buffer takes four characters and the terminator, but the result is the item's full
    // length of 14. A caller can tell from it that the text was cut.
    EXPECT_EQ(GetSubString("a|long text here", '|', 1, buf, 5), 14);
    EXPECT_STREQ(buf, "long");
    // Both indexes count from 0: item 1 is "名称,221" and its sub-field 1 is "221".
    EXPECT_EQ(std::string(GetSubSubString("代码,220|名称,221", '|', 1, ',', 1)), "221");
    EXPECT_EQ(FindSubString("10|20|30", '|', (LONG)20), 1);
    EXPECT_EQ(FindSubString("10|20|30", '|', "40"), -1);
    // Compares sub-field 1 of each item and returns the item's index, not the position of the
    // sub-field.
    EXPECT_EQ(FindSubSubString("1,a|2,b", '|', ',', 1, "b"), 1);
    char list[32] = "a";
    // Setting item 3 in a list of one item adds the separators in between, leaving items 1 and 2
    // empty. The list grows in place, so the caller's array needs the room.
    SetSubString(list, '|', 3, "d");
    EXPECT_STREQ(list, "a|||d");
    // A longer value pushes the rest of the list back instead of overwriting it.
    SetSubString(list, '|', 0, "xyz");
    EXPECT_STREQ(list, "xyz|||d");
    EXPECT_EQ(strcnt(list, '|'), 3);
    EXPECT_EQ(strcnt(nullptr, '|'), 0);
    char pad[8] = "42";
    EXPECT_STREQ(strpadl(pad, 5, '0'), "00042");
    // A width below the text's length cuts it: the pad now holds "00042" and its first three
    // characters stay, not its last three.
    EXPECT_STREQ(strpadl(pad, 3, '0'), "000");
    EXPECT_STREQ(strcrep(pad, '0', '7'), "777");
}

TEST(CommServices, RequestFormsAndAnswerItems)
{
    CObjectPool pool(4);
    QuietHost host;
    CFixCall* call = pool.Get();
    call->SetConnection(&host);
    ASSERT_TRUE(call->SetFunction(101007));
    EXPECT_TRUE(call->SetString(605, "00012345"));
    EXPECT_TRUE(call->SetLong(598, -12));
    EXPECT_TRUE(call->SetDouble(781, 2.5));
    EXPECT_TRUE(call->SetDouble(782, 3.0));
    // The literals are split after each \x01 because a hex escape takes in all hex digits that
    // follow; "\x01598" would be read as one character. The doubles are written without trailing
    // zeros, so 3.0 goes out as "3".
    EXPECT_EQ(BodyAfterFunction(call), "605=00012345\x01" "598=-12\x01" "781=2.5\x01" "782=3\x01");
    // Nothing is appended once the packet would reach its limit.
    std::string big(3900, 'x');
    EXPECT_TRUE(call->SetString(1, big.c_str()));
    const int before = call->GetPacketLength();
    // The item is refused as a whole; a part of it would leave a broken packet. The unchanged
    // length shows that nothing was written.
    EXPECT_FALSE(call->SetString(2, std::string(200, 'y').c_str()));
    EXPECT_EQ(call->GetPacketLength(), before);
    EXPECT_LT(call->GetPacketLength(), FIX_ITEM_LIMIT);
    // The function again drops the body.
    ASSERT_TRUE(call->SetFunction(101008));
    EXPECT_EQ(BodyAfterFunction(call), "");
    call->Release();

    // Reading a record's items as the pages walk them.
    const char record[] = "507=1\x01" "508=\x01" "95=3\x01" "96=a\x01" "b\x01" "220=600001\x01";
    // Leaves out the literal's terminating zero, which is no part of the record.
    const int n = (int)sizeof record - 1;
    char tagText[128];
    int length = -1;
    // Item 3 is the raw data pair of FIX: 95 gives the length 3 of the value in 96, so the 0x01
    // between a and b belongs to the value and does not end it. Without that length the walk would
    // break the item after "a" and number 220 wrongly.
    struct Item
    {
        int k;
        const char* tag;
        std::string value;
    } items[] = {{0, "507", "1"}, {1, "508", ""}, {3, "96", std::string("a\x01" "b", 3)},
                 {4, "220", "600001"}};
    for (const Item& it : items)
    {
        const char* v = NextFixItem(record, n, it.k, tagText, &length);
        ASSERT_NE(v, nullptr) << it.k;
        EXPECT_STREQ(tagText, it.tag);
        EXPECT_EQ(std::string(v, (size_t)length), it.value) << it.k;
    }
    // Index 5 is past the last of the five items. The length still holds 6 from "600001" and has
    // to go back to 0.
    EXPECT_EQ(NextFixItem(record, n, 5, tagText, &length), nullptr);
    EXPECT_EQ(length, 0);

    std::vector<std::string> fields;
    SplitFields("a,,b,", ',', fields);
    // An empty field in the middle is kept, while the separator at the end adds no empty field.
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "", "b"}));
    fields.clear(); // the list is appended to
    // The last argument limits the text to its first 3 bytes, "a,b"; it is not a number of fields.
    SplitFields("a,b,c", ',', fields, 3);
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "b"}));
}

TEST(CommServices, PasswordTransportFormDeciphers)
{
    for (const char* password : {"135790", "", "长密码 with spaces and 符号!"})
    {
        std::string sealed = EncryptPassword(password);
        std::string bytes((size_t)base64_decodesize((int)sealed.size()) + 4, '\0');
        int decoded = base64_decode(sealed.data(), (UINT)sealed.size(), bytes.data());
        ASSERT_GT(decoded, 0) << password;
        bytes.resize((size_t)decoded);
        // The ciphertext follows 16 leading bytes. Padding adds a full block even to the empty
        // password, so the smallest form is 16 + 16 = 32 bytes.
        ASSERT_GE(bytes.size(), 32u) << password;
        ASSERT_EQ(bytes.size() % 16, 0u);
        const unsigned char* key = reinterpret_cast<const unsigned char*>(bytes.data());
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        ASSERT_EQ(EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, key), 1);
        // Decryption may need room for its input plus one block. The input is 16 bytes shorter
        // than the whole, so the whole size is exactly enough.
        std::vector<unsigned char> out(bytes.size());
        int got = 0, tail = 0;
        ASSERT_EQ(EVP_DecryptUpdate(ctx, out.data(), &got, key + 16, (int)bytes.size() - 16), 1);
        // Update holds back the last block until its padding is checked here. For "135790" it
        // yields 0 bytes and this call the 6 of the password, so the text's length is the sum of
        // both.
        ASSERT_EQ(EVP_DecryptFinal_ex(ctx, out.data() + got, &tail), 1);
        EVP_CIPHER_CTX_free(ctx);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), (size_t)(got + tail)), password);
        // A fresh key every time.
        EXPECT_NE(EncryptPassword(password), sealed);
    }
}

TEST(ControlServices, ComboValuesAndCaptchaText)
{
    // Created with new and not deleted here, since an MFC frame window deletes itself once it is
    // destroyed.
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "services", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    CFlexComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(5, 5, 150, 200), frame, 101));
    // Items are separated by '|', each a value and a display text with a comma between them. The
    // third has an empty text.
    combo.SetString("1,买入|2,卖出|12,");
    ASSERT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(std::string(combo.GetNote(2)), "12"); // no text: the value shows
    // Selects by value and returns the item's index. The whole value has to match: "2" finds item
    // 1, not the "12" after it.
    EXPECT_EQ(combo.SetSel("2"), 1);
    // Index -1 stands for the selected item, and with nothing selected it gives empty text, as
    // after ResetContent below.
    EXPECT_EQ(std::string(combo.GetString(-1)), "2");
    EXPECT_EQ(std::string(combo.GetNote(-1)), "卖出");
    EXPECT_EQ(combo.SetSel((LONG)12), 2);
    EXPECT_EQ(combo.SetSel("9"), -1);
    EXPECT_EQ(combo.GetCurSel(), 2); // the selection stays
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(std::string(combo.GetString(-1)), "");

    CSecurityCode code;
    HWND picture = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 160, 5, 80, 24, frame->m_hWnd,
                                  (HMENU)102, nullptr, nullptr);
    ASSERT_TRUE(code.SubclassWindow(picture));
    EXPECT_EQ(code.CheckSecurityText("", 1), 0); // nothing shown yet
    // Lengths 4 and 31 are taken as given, while 0 and 32 fall back to 5. A set of 0 yields
    // letters of both cases.
    struct Case
    {
        int length;
        UINT sets;
        int want;
    } cases[] = {{4, CSecurityCode::kDigits, 4}, {0, 0, 5}, {32, CSecurityCode::kUpper, 5}, {31, 0, 31}};
    for (const Case& c : cases)
    {
        code.SetSecurityText(c.length, c.sets, nullptr);
        CString text = code.GetSecurityText();
        ASSERT_EQ(text.GetLength(), c.want) << c.length;
        for (int i = 0; i < text.GetLength(); ++i)
        {
            char ch = text[i];
            if (c.sets == CSecurityCode::kDigits)
                EXPECT_TRUE(ch >= '0' && ch <= '9');
            else if (c.sets == CSecurityCode::kUpper)
                EXPECT_TRUE(ch >= 'A' && ch <= 'Z');
            else
                EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'));
        }
        EXPECT_EQ(code.CheckSecurityText(text, 1), 1);
    }
    // Capitals only, so that the lower-case copy surely differs from the text shown. With both
    // cases a text could happen to be all lower case, and the exact comparison below would then
    // match.
    code.SetSecurityText(5, CSecurityCode::kUpper, nullptr);
    CString shown = code.GetSecurityText();
    CString lower = shown;
    lower.MakeLower();
    // Flag 0 ignores case, flag 1 compares exactly.
    EXPECT_EQ(code.CheckSecurityText(lower, 0), 1);
    EXPECT_EQ(code.CheckSecurityText(lower, 1), 0);
    // Takes the child windows down while combo and code, which are locals, still exist.
    frame->DestroyWindow();
}
