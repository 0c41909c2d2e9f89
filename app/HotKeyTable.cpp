/*
 * Translates hot-key codes into accelerator entries kept in one static table. AddHotKeyEntry fills
 * slots from the front, because searching and building both stop at the first zero key.
 * BuildAcceleratorTable copies the entries into a new handle, so a later change of the table needs
 * another build to take effect.
 */
#include "app/HotKeyTable.h"

#include <cstring>

namespace
{
ACCEL g_table[HOTKEY_TABLE_SIZE];

BYTE FlagsOf(DWORD code)
{
    // The key is a virtual key, not a character. Code 0x341 gives FVIRTKEY, FCONTROL and FSHIFT
    // with key 0x41.
    BYTE flags = FVIRTKEY;
    if (code & 0x200)
        flags |= FCONTROL;
    if (code & 0x400)
        flags |= FALT;
    if (code & 0x100)
        flags |= FSHIFT;
    return flags;
}
} // namespace

CString HotKeyText(DWORD code)
{
    CString text;
    if (code & 0x200)
        text += "Ctrl+";
    if (code & 0x400)
        text += "Alt+";
    if (code & 0x100)
        text += "Shift+";
    UINT scan = MapVirtualKey(code & 0xFF, MAPVK_VK_TO_VSC);
    char name[64] = {};
    // GetKeyNameText expects the scan code in bits 16 to 23, hence the shift.
    GetKeyNameText((LONG)(scan << 16), name, sizeof name);
    text += name;
    return text.Left(63);
}

void ClearHotKeyTable()
{
    memset(g_table, 0, sizeof g_table);
}

int FindHotKeyEntry(BYTE flags, WORD key)
{
    for (int i = 0; i < HOTKEY_TABLE_SIZE && g_table[i].key != 0; ++i)
        if (g_table[i].fVirt == flags && g_table[i].key == key)
            return i;
    return -1;
}

int AddHotKeyEntry(DWORD code, WORD command)
{
    if ((code & 0xFFFF) == 0 || command == 0)
        return -1;
    BYTE flags = FlagsOf(code);
    WORD key = (WORD)(code & 0xFF);
    int index = FindHotKeyEntry(flags, key);
    if (index < 0)
    {
        for (int i = 0; i < HOTKEY_TABLE_SIZE; ++i)
            if (g_table[i].key == 0 || g_table[i].key == 0xFFFF)
            {
                index = i;
                break;
            }
        if (index < 0)
            return -1;
        g_table[index].fVirt = flags;
        g_table[index].key = key;
    }
    // A combination already in the table just gets the new command, so it does not occupy a second
    // slot.
    g_table[index].cmd = command;
    return index;
}

HACCEL BuildAcceleratorTable()
{
    ACCEL used[HOTKEY_TABLE_SIZE];
    int n = 0;
    for (int i = 0; i < HOTKEY_TABLE_SIZE && g_table[i].key != 0; ++i)
        if (g_table[i].key != 0xFFFF)
            used[n++] = g_table[i];
    return n ? CreateAcceleratorTable(used, n) : nullptr;
}

const ACCEL* GetHotKeyTable()
{
    return g_table;
}
