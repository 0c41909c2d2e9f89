// HKEY_CLASSES_ROOT, read-only, answered from the desktop's default web
// browser: ".htm" and ".html" name the class "htmlfile", whose
// "shell\open\command" is "\"<browser>\" \"%1\"". The browser is the
// desktop entry that mimeapps.list (XDG config and data folders, in the
// order the desktop defines) makes the default for
// x-scheme-handler/http, else text/html; its Exec program, looked up along
// PATH. Without a default browser no key exists. Nothing can be written.
#pragma once

#include <string>

#include "platform/core/Export.h"
#include "platform/core/Registry.h"

// The absolute path of the default browser's program, "" when none is set
// up. Read on every call.
PLATFORM_API std::string DefaultBrowserProgram();

// The registry calls route HKEY_CLASSES_ROOT and its keys here.
PLATFORM_API bool IsClassesRootKey(HKEY key);
PLATFORM_API LONG ClassesRootOpenKey(HKEY key, LPCSTR subKey, PHKEY result);
PLATFORM_API LONG ClassesRootQueryValue(HKEY key, LPCSTR name, LPDWORD type, LPBYTE data,
                                        LPDWORD size);
PLATFORM_API LONG ClassesRootCloseKey(HKEY key);
