// The configuration store: settings read and written as (section, key,
// value) in the application profile (the application object's INI file) or
// in the user's private store (a registry key of the current user, or a
// second INI file; the application profile when neither is chosen).
//
// Reads never fail: a missing or empty value gives the caller's default.
// Called on the user-interface thread; nothing is locked.
#pragma once

#include <concepts>

#include "platform/core/CString.h"
#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// Texts read from the private store are at most 4095 characters, from the
// application profile at most 4094.
#define CONFIG_TEXT_MAX 4095
// Longest profile name SetProfileName accepts.
#define CONFIG_PROFILE_NAME_MAX 255

// ---- Application profile ----

// Replaces the application object's profile file name. A name without a
// separator is placed in the program folder (GetFilePath). A NULL or empty
// name, or one longer than 255 characters, is refused and the profile stays.
AFX_EXT_API void SetProfileName(const char* name);
// A name without a folder ('\' or '/', never a GBK trail byte) is rewritten in
// place as program folder + name; a name with a folder is left unchanged.
// name is a buffer of size bytes (MAX_PATH for the one-argument form); when
// the full path does not fit, name is left unchanged. Returns name.
AFX_EXT_API char* GetFilePath(char* name);
AFX_EXT_API char* GetFilePath(char* name, size_t size);
// The folder part of path (up to and including its last separator) followed
// by file; when path is NULL or has no separator, the program folder
// followed by file.
AFX_EXT_API CString GetDefaultOpenPath(const char* path, const char* file);

// The value from the application profile; def (NULL: "") when it is empty.
AFX_EXT_API CString ReadConfigure(const char* section, const char* key, const char* def = NULL);
// A non-empty value gives its decimal prefix as 0 or 1 (any non-zero number
// is 1, a text that is not a number 0); empty gives def.
AFX_EXT_API BOOL ReadConfigure(const char* section, const char* key, BOOL def);
// A non-empty value gives its decimal prefix, clamped into min..max only when
// min < max; empty gives def, unclamped.
AFX_EXT_API int ReadConfigInt(const char* section, const char* key, int def, int min, int max);
// Writes text to the application profile unless the stored value (empty
// when missing) equals it exactly. 1 when written, 0 when unchanged or when
// the write failed.
AFX_EXT_API BOOL WriteConfigure(const char* section, const char* key, const char* text);
AFX_EXT_API BOOL WriteConfigure(const char* section, const char* key, int value);

// The window forms take any window class with the framework's text members
// (SetWindowText, GetWindowText into a CString), so that the record library
// needs no window layer of its own.
template <class Wnd>
concept ConfigWindow = requires(Wnd* w, CString& s)
{
    w->SetWindowText("");
    w->GetWindowText(s);
};
// Sets the window's text to the text value (or def).
template <ConfigWindow Wnd>
void ReadConfigure(const char* section, const char* key, Wnd* window, const char* def)
{
    window->SetWindowText(ReadConfigure(section, key, def));
}
// Sets the window's text to "%d" of ReadConfigInt with def and no range.
template <ConfigWindow Wnd>
void ReadConfigure(const char* section, const char* key, Wnd* window, int def)
{
    CString text;
    text.Format("%d", ReadConfigInt(section, key, def, 0, 0));
    window->SetWindowText(text);
}
// Writes the window's text as WriteConfigure does.
template <ConfigWindow Wnd> BOOL WriteConfigure(const char* section, const char* key, Wnd* window)
{
    CString text;
    window->GetWindowText(text);
    return WriteConfigure(section, key, (const char*)text);
}

// ---- Private store ----

// The private registry key; when not empty the private store is the
// registry key HKEY_CURRENT_USER\SoftWare\<key>\<application name>\<section>.
AFX_EXT_API void SetPrivateRegistryKey(const char* key);
AFX_EXT_API CString GetPrivateRegistryKey();
// The private INI file, used when the registry key is empty.
AFX_EXT_API void SetPrivateProfileName(const char* file);
AFX_EXT_API CString GetPrivateProfileName();

// Registry: the value's bytes as text when the section's key opens (a
// missing value is ""); the application profile when it does not open.
// Private INI file: a non-empty value; a key listed there with an empty
// value is ""; an absent key falls back to the application profile. Neither
// store chosen: the application profile. An empty result gives def (cut to
// 4095 characters) when def is given.
AFX_EXT_API CString ReadPrivateConfigure(const char* section, const char* key,
                                         const char* def = NULL);
// The text read with no default: non-empty gives its decimal prefix as 0 or
// 1, empty gives def.
AFX_EXT_API BOOL ReadPrivateConfigure(const char* section, const char* key, BOOL def);
// The text read with no default: non-empty gives its decimal prefix, clamped
// into min..max only when min < max; empty gives def.
AFX_EXT_API int ReadPrivateConfigInt(const char* section, const char* key, int def, int min,
                                     int max);
// Registry: TRUE only when the value exists with exactly size bytes (data is
// untouched otherwise); private INI file: the INI structure form. Either
// failing (and with neither store chosen) the application profile's INI
// structure answers.
AFX_EXT_API BOOL ReadPrivateConfigureStruct(const char* section, const char* key, void* data,
                                            UINT size);

// Registry: creates the section's key when missing and stores the text's
// characters (no terminator) as REG_BINARY; TRUE when key and value were
// written, FALSE (nothing stored anywhere) when not. Otherwise the private
// INI file, or the application profile when there is none; the INI write's
// result. Always written, changed or not.
AFX_EXT_API BOOL WritePrivateConfigure(const char* section, const char* key, const char* text);
AFX_EXT_API BOOL WritePrivateConfigure(const char* section, const char* key, int value);
// Fixed-point with decimals digits when decimals > 0 (at most 100), else six
// decimals; the decimal point is always '.'.
AFX_EXT_API BOOL WritePrivateConfigure(const char* section, const char* key, double value,
                                       int decimals);
// Registry: REG_BINARY of size bytes (key created when missing); else the INI
// structure form (hex with a checksum) in the private INI file or, when there
// is none, the application profile.
AFX_EXT_API BOOL WritePrivateConfigureStruct(const char* section, const char* key, const void* data,
                                             UINT size);
