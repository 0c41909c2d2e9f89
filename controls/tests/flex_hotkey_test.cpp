// The hot-key field: the stored form, keypad digits taken as main digits,
// clearing a duplicate in the dialog group, and the private settings store.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "controls/FlexHotKeyCtrl.h"
#include "controls/tests/DrawTest.h"
#include "platform/ui/UiTest.h"
#include "records/Configure.h"

namespace
{
// A dialog with hot-key fields 1..3 in one group, 4 starting a new group,
// and 5 a hot-key window that no control object is bound to.
struct HotKeyPage
{
    HWND dlg;
    // keys[i] is field i + 1, the number its window carries as its id. The WS_GROUP bit on the
    // first and fourth makes two groups: a group runs from one such control up to the next.
    CFlexHotKeyCtrl keys[4];
    HWND plain;
    HotKeyPage()
    {
        dlg = CreateWindowEx(0, "#32770", "keys", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
        for (int i = 0; i < 4; i++)
        {
            DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ((i == 0 || i == 3) ? WS_GROUP : 0);
            HWND h = CreateWindowEx(0, HOTKEY_CLASS, "", style, 10, 10 + 25 * i, 120, 20, dlg,
                                    (HMENU)(INT_PTR)(1 + i), nullptr, nullptr);
            keys[i].SubclassWindow(h);
        }
        plain = CreateWindowEx(0, HOTKEY_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 120, 120, 20, dlg,
                               (HMENU)5, nullptr, nullptr);
    }
    ~HotKeyPage()
    {
        // The bound windows go first, while their objects are whole; the dialog then takes the
        // plain window with it as its child.
        for (auto& k : keys)
            k.DestroyWindow();
        DestroyWindow(dlg);
    }
    void Type(int i, int qtKey, Qt::KeyboardModifiers mods)
    {
        ::SetFocus(keys[i].m_hWnd);
        uitest::TypeKey(keys[i].m_hWnd, qtKey, mods);
        uitest::Pump();
    }
};

TEST(FlexHotKeyCtrl, KeypadDigitsAreStoredAsMainDigits)
{
    HotKeyPage p;
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        // Modifiers are in the high byte (Shift 1, Ctrl 2, Alt 4), the virtual key in the low one.
        // Ctrl+5 is 2 * 256 + 0x35 = 565, and Shift+Ctrl gives 3 in the high byte.
        DWORD stored;
    };
    const Case cases[] = {
        {Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, (2u << 8) | 0x35}, // 565
        {Qt::Key_0, Qt::AltModifier | Qt::KeypadModifier, (4u << 8) | 0x30},
        {Qt::Key_9, Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier, (3u << 8) | 0x39},
        {Qt::Key_5, Qt::ControlModifier, (2u << 8) | 0x35},
        {Qt::Key_F5, Qt::ControlModifier, (2u << 8) | VK_F5},
    };
    for (const Case& k : cases)
    {
        p.Type(0, k.key, k.mods);
        // The extended-key flag shares the high byte with the modifiers, so it is masked out to
        // compare just the combination.
        EXPECT_EQ(p.keys[0].GetHotKey() & ~(HOTKEYF_EXT << 8), k.stored) << k.key;
    }
    EXPECT_EQ((DWORD)(2 << 8 | 0x35), 565u);
}

TEST(FlexHotKeyCtrl, ClearsTheFirstDuplicateInItsGroupOnly)
{
    HotKeyPage p;
    WORD ctrl5 = MAKEWORD('5', HOTKEYF_CONTROL);
    // Set by message rather than typed, so the siblings can hold the same combination side by side
    // until a key is typed in field 1.
    p.keys[1].SendMessage(HKM_SETHOTKEY, ctrl5, 0);
    p.keys[2].SendMessage(HKM_SETHOTKEY, ctrl5, 0);
    p.keys[3].SendMessage(HKM_SETHOTKEY, ctrl5, 0);  // another group
    ::SendMessage(p.plain, HKM_SETHOTKEY, ctrl5, 0); // no control object
    // Typed on the keypad while the siblings hold the main-digit form: the duplicate is found only
    // if the digit is converted before the search.
    p.Type(0, Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(p.keys[0].GetHotKey(), (DWORD)ctrl5);
    // Walking backwards from field 1 of 1..3: field 3 comes first.
    int cleared = (p.keys[1].GetHotKey() == 0) + (p.keys[2].GetHotKey() == 0);
    EXPECT_EQ(cleared, 1) << "only the first match is cleared";
    EXPECT_EQ(p.keys[3].GetHotKey(), (DWORD)ctrl5);
    EXPECT_EQ((DWORD)::SendMessage(p.plain, HKM_GETHOTKEY, 0, 0), (DWORD)ctrl5);
    // A combination nobody else holds clears nothing.
    p.Type(0, Qt::Key_7, Qt::AltModifier);
    EXPECT_EQ(p.keys[3].GetHotKey(), (DWORD)ctrl5);
}

TEST(FlexHotKeyCtrl, ClearsADuplicateInAPlainHotKeyControlObjectToo)
{
    // The sibling is bound to the framework's own hot-key class, not to the
    // field's: it is a hot-key control object all the same.
    HWND dlg = CreateWindowEx(0, "#32770", "keys", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
    CFlexHotKeyCtrl field;
    CHotKeyCtrl plainObject;
    // WS_GROUP here and not on the sibling puts both in one group, which the search needs in order
    // to reach it.
    field.SubclassWindow(CreateWindowEx(0, HOTKEY_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP,
                                        10, 10, 120, 20, dlg, (HMENU)1, nullptr, nullptr));
    plainObject.SubclassWindow(CreateWindowEx(0, HOTKEY_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10,
                                              40, 120, 20, dlg, (HMENU)2, nullptr, nullptr));
    WORD altF2 = MAKEWORD(VK_F2, HOTKEYF_ALT);
    plainObject.SendMessage(HKM_SETHOTKEY, altF2, 0);
    ::SetFocus(field.m_hWnd);
    uitest::TypeKey(field.m_hWnd, Qt::Key_F2, Qt::AltModifier);
    uitest::Pump();
    EXPECT_EQ(field.GetHotKey() & ~(HOTKEYF_EXT << 8), (DWORD)altF2);
    EXPECT_EQ(plainObject.GetHotKey(), 0u);
    field.DestroyWindow();
    plainObject.DestroyWindow();
    DestroyWindow(dlg);
}

TEST(FlexHotKeyCtrl, ReadsAndWritesTheStoredFormInThePrivateStore)
{
    // An array, since mkstemp writes the chosen name over the X's in place.
    char path[] = "/tmp/hotkeyXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is wanted; the store opens the file by path.
    close(fd);
    SetPrivateRegistryKey("");
    SetPrivateProfileName(path);
    HotKeyPage p;
    p.keys[0].SetHotKey('K', HOTKEYF_CONTROL | HOTKEYF_SHIFT);
    p.keys[0].WriteProfileHotKey("HOTKEY", "ZJMX");
    // The entry is decimal text: 3 * 256 + 75 for 'K' gives "843".
    EXPECT_EQ(std::string((const char*)ReadPrivateConfigure("HOTKEY", "ZJMX")),
              std::to_string((3 << 8) | 'K'));
    // The default 0 differs from the stored value, so 843 can only have come from the store.
    p.keys[1].ReadProfileHotKey("HOTKEY", "ZJMX", 0);
    EXPECT_EQ(p.keys[1].GetHotKey(), (DWORD)((3 << 8) | 'K'));
    p.keys[2].ReadProfileHotKey("HOTKEY", "MISSING", 565);
    EXPECT_EQ(p.keys[2].GetHotKey(), 565u);
    // The field still holds 565 from the previous read, so this shows that a default of 0 empties
    // it rather than being ignored.
    p.keys[2].ReadProfileHotKey("HOTKEY", "MISSING", 0);
    EXPECT_EQ(p.keys[2].GetHotKey(), 0u);
    SetPrivateProfileName("");
    std::remove(path);
}
} // namespace
