// The per-user registry (HKEY_CURRENT_USER) as the system uses it: keys with
// '\'-separated paths, typed values stored byte for byte. Key and value
// names compare without regard to ASCII case (GBK bytes are never folded).
//
// All of it lives in one text file, GetUserConfigFolder() + "registry"
// ($XDG_CONFIG_HOME/Brindlecove/registry), read on every call so that every
// handle, in every process, sees the latest writes. Every change replaces
// the file atomically (new file, fsync, rename), under a lock shared by the
// processes of the user, so a crash in the middle of a write loses nothing
// stored before. Lines of a damaged file that cannot be read are skipped,
// and the file is kept as "registry.bad" before the next write replaces it.
// Other root keys than HKEY_CURRENT_USER do not exist here, and the root
// itself holds no values (the system keeps all of its own below it).
#pragma once

#include <string>

#include "platform/core/Export.h"
#include "platform/core/File.h"
#include "platform/core/WinError.h"
#include "platform/core/WinTypes.h"

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

// Opens an existing key below key (subKey NULL or "": key itself, as a new
// handle). ERROR_FILE_NOT_FOUND when it does not exist, ERROR_INVALID_HANDLE
// for a bad key. Access rights are not checked: the store is the user's own.
PLATFORM_API LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
PLATFORM_API LONG RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result);
// Opens the key, creating it and every missing key above it; disposition
// (may be NULL) tells REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
PLATFORM_API LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options,
                                 REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                                 LPDWORD disposition);
PLATFORM_API LONG RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result);
// Reads a value (name NULL or "": the key's default value). type and size
// may be NULL. data NULL: *size becomes the value's size. Otherwise *size is
// the room in data: too small gives ERROR_MORE_DATA with the size needed in
// *size and data untouched; else the bytes and their count. The bytes are
// those stored (a REG_SZ keeps whatever terminator it was stored with).
// ERROR_FILE_NOT_FOUND when there is no such value, ERROR_KEY_DELETED when
// the key went away after it was opened.
PLATFORM_API LONG RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                  LPDWORD size);
// Stores size bytes of data with the type, replacing any value of that name.
PLATFORM_API LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
PLATFORM_API LONG RegDeleteValue(HKEY key, LPCSTR name);
// Deletes a key below key that has no keys of its own (ERROR_ACCESS_DENIED
// otherwise, as Win32 refuses it).
PLATFORM_API LONG RegDeleteKey(HKEY key, LPCSTR subKey);
// Frees a handle from RegOpenKeyEx or RegCreateKeyEx; the root keys need
// none.
PLATFORM_API LONG RegCloseKey(HKEY key);
PLATFORM_API LONG RegFlushKey(HKEY key);

// The file that holds the store.
PLATFORM_API std::string RegistryFilePath();
