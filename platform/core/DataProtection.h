// Per-user data protection (CryptProtectData/CryptUnprotectData): a secret
// is sealed so that only the same user account can open it again.
//
// The sealed form is AES-256-GCM under a key of the user's own: 32 random
// bytes in "$XDG_DATA_HOME/Brindlecove/protect.key" (an absolute
// XDG_DATA_HOME only, else "$HOME/.local/share/Brindlecove/"), made on
// first use with mode 0600 in a folder of mode 0700. A key file that is a
// symbolic link, not this user's, readable by others or not 32 bytes long
// is refused, never replaced, so nothing sealed before is lost. The
// optional entropy is authenticated with the data; a blob that was changed,
// sealed by another account (another key) or with other entropy is refused
// with ERROR_INVALID_DATA and no output.
#pragma once

#include "platform/core/CodePage.h"
#include "platform/core/Export.h"
#include "platform/core/LocalMemory.h"
#include "platform/core/WinError.h"
#include "platform/core/WinTypes.h"

struct DATA_BLOB
{
    DWORD cbData;
    BYTE* pbData;
};
typedef DATA_BLOB* PDATA_BLOB;
typedef DATA_BLOB CRYPT_INTEGER_BLOB;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1u
#define CRYPTPROTECT_LOCAL_MACHINE 0x4u
#define CRYPTPROTECT_AUDIT 0x10u

// Seals in; out->pbData is a new block for LocalFree. description (may be
// NULL) travels sealed with the data. Prompts are never shown (prompt is
// ignored). CRYPTPROTECT_LOCAL_MACHINE (readable by every account) is not
// offered: ERROR_NOT_SUPPORTED. FALSE with the error set on failure, out
// untouched.
PLATFORM_API BOOL CryptProtectData(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy,
                                   void* reserved, void* prompt, DWORD flags, DATA_BLOB* out);
// Opens a sealed blob into out (a new block for LocalFree); through
// description (may be NULL) the sealed description, a new block for
// LocalFree. ERROR_INVALID_DATA for anything that is not a blob sealed by
// this user with this entropy.
PLATFORM_API BOOL CryptUnprotectData(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy,
                                     void* reserved, void* prompt, DWORD flags, DATA_BLOB* out);
