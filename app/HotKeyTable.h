// The page hot keys: a program-wide table of 128 accelerator entries built
// from hot-key codes (low byte a virtual key, 0x100 Shift, 0x200 Ctrl,
// 0x400 Alt), their display texts and the accelerator table made of them.
// An entry whose key is 0 ends the used part; one whose key is 0xFFFF is
// free. UI thread only.
#pragma once

#include "platform/ui/Afx.h"

enum
{
    HOTKEY_TABLE_SIZE = 128,
};

// "Ctrl+", "Alt+", "Shift+" as the bits say, then the key's name; at most
// 63 characters.
CString HotKeyText(DWORD code);
void ClearHotKeyTable();
// Sets the entry of the code's keys to the command (a new one in the first
// unused or free slot); the index, or -1 for a zero code or command or a
// full table.
int AddHotKeyEntry(DWORD code, WORD command);
// The first entry, before the end of the used part, with these flags and
// key; -1.
int FindHotKeyEntry(BYTE flags, WORD key);
// The used entries (free ones skipped) as an accelerator table; null when
// there are none.
HACCEL BuildAcceleratorTable();
// The table's entries (for the settings dialog and tests).
const ACCEL* GetHotKeyTable();
