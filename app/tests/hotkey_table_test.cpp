// The page hot-key table: texts of the codes, entries kept by their keys,
// free and end entries, a full table, and the accelerator table made of it.
#include "app/HotKeyTable.h"

#include <gtest/gtest.h>

#include "app/TradeApp.h"

namespace
{
CTradeApp g_app;

TEST(HotKeyTable, TextsOfCodes)
{
    struct Case
    {
        DWORD code;
        const char* text;
    } cases[] = {{0x241, "Ctrl+A"}, {0x741, "Ctrl+Alt+Shift+A"}, {0x170, "Shift+F1"}, {0x431, "Alt+1"}};
    for (const Case& c : cases)
        EXPECT_EQ(std::string(HotKeyText(c.code)), c.text) << std::hex << c.code;
}

TEST(HotKeyTable, EntriesByKeyAndTheAcceleratorTable)
{
    ClearHotKeyTable();
    EXPECT_EQ(BuildAcceleratorTable(), nullptr) << "no entries, no table";
    EXPECT_EQ(AddHotKeyEntry(0, 32821), -1);
    EXPECT_EQ(AddHotKeyEntry(0x241, 0), -1);
    EXPECT_EQ(AddHotKeyEntry(0x241, 32821), 0);
    EXPECT_EQ(AddHotKeyEntry(0x441, 32822), 1) << "other modifiers, other entry";
    EXPECT_EQ(AddHotKeyEntry(0x241, 32823), 0) << "the same keys take the later command";
    EXPECT_EQ(GetHotKeyTable()[0].cmd, 32823);
    EXPECT_EQ(FindHotKeyEntry(FVIRTKEY | FCONTROL, 'A'), 0);
    EXPECT_EQ(FindHotKeyEntry(FVIRTKEY | FALT, 'A'), 1);
    EXPECT_EQ(FindHotKeyEntry(FVIRTKEY, 'A'), -1);
    HACCEL table = BuildAcceleratorTable();
    ASSERT_NE(table, nullptr);
    ACCEL copied[4] = {};
    EXPECT_EQ(CopyAcceleratorTable(table, copied, 4), 2);
    EXPECT_EQ(copied[0].cmd, 32823);
    EXPECT_EQ(copied[1].fVirt, FVIRTKEY | FALT);
    DestroyAcceleratorTable(table);

    // A full table takes no more keys but still renews a known one.
    ClearHotKeyTable();
    for (int i = 0; i < HOTKEY_TABLE_SIZE; ++i)
        ASSERT_EQ(AddHotKeyEntry((DWORD)(0x100 * (1 + i % 7) + 0x30 + i / 7), (WORD)(32820 + i % 20)), i);
    EXPECT_EQ(AddHotKeyEntry(0x25A, 32821), -1);
    EXPECT_EQ(AddHotKeyEntry(0x130, 32825), 0);
    ClearHotKeyTable();
}
} // namespace
