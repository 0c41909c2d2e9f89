// The Win32 INI ("private profile") functions over text files in the GBK
// code page.
//
// Reading: sections "[name]" and lines "key=value"; section and key names
// are compared without regard to ASCII case (a GBK byte is never folded);
// blanks around names and values are ignored; one pair of matching double or
// single quotes around a value is removed; lines starting with ';' and lines
// without '=' are no keys; the first of duplicate sections or keys counts; CR
// LF and LF line ends, and a last line without one, are read alike. A missing
// file reads as empty. The file is read again on every call.
//
// Writing changes only the lines concerned; every other line keeps its bytes
// and line end. The new text is written beside the file, flushed and renamed
// over it, so a failed write leaves the old file whole. A missing file is
// created (its folder must exist). Writes within the process are serialised;
// another process writing the same file at the same moment may lose its
// change, as on Win32 without a lock.
//
// File names: '\' separators are accepted; a bare name without any separator
// lies in the per-user settings folder (GetUserConfigFolder), the place of
// the system folder that Win32 uses for bare names.
#pragma once

#include <string>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// Value form (section and key given): copies the value, or the default (NULL:
// "", trailing blanks removed) when the key is absent, cut to size-1
// characters; returns the characters copied.
// Key list (key NULL): the section's key names, each NUL-terminated, then one
// more NUL; section list (section NULL): the section names likewise. When the
// list does not fit, the last name is cut, two NULs end the buffer and the
// result is size-2. size 0 (or buffer NULL) gives 0 and writes nothing.
PLATFORM_API DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                                           DWORD size, LPCSTR fileName);
// value NULL deletes the key (every line of that key in the section); key
// NULL deletes the section with all its lines. A section, key or value with
// CR or LF is refused (it would change the file's structure), and so is a
// NULL section. FALSE with the error set when the file could not be written.
PLATFORM_API BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// The value read as an integer: blanks, an optional sign, then digits in
// base 10 (or base 16, 8 or 2 after "0x", "0o" or "0b"), up to the first other
// character, wrapping at 32 bits; a negative value comes back as its 32-bit
// two's complement. A missing key or empty value gives the default; a value
// that starts with no digit gives 0.
PLATFORM_API UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// All lines of a section as "key=value" (lines without '=' as they are; no
// quotes removed; comments and blank lines left out), each NUL-terminated,
// then one more NUL; size rules as for the key list.
PLATFORM_API DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
// Replaces the section's lines by the NUL-separated, double-NUL-ended lines
// (the section is created at the end when absent); lines NULL deletes it.
PLATFORM_API BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR lines, LPCSTR fileName);
// A structure stored as upper-case hex of its bytes followed by a checksum
// byte (the sum of the bytes modulo 256) as two hex digits. Get succeeds only
// when the stored text has exactly 2*size+2 hex digits and the checksum
// matches; data changes only on success. Write with data NULL deletes the key.
PLATFORM_API BOOL GetPrivateProfileStruct(LPCSTR section, LPCSTR key, LPVOID data, UINT size, LPCSTR fileName);
PLATFORM_API BOOL WritePrivateProfileStruct(LPCSTR section, LPCSTR key, LPCVOID data, UINT size,
                                            LPCSTR fileName);

// The file that a profile name stands for (see above).
PLATFORM_API std::string ProfileFilePath(LPCSTR fileName);
