// The program's temporary folder: one private folder per user under the
// system's temporary folder, so that no other account can plant or read a
// file there. GetTempPath gives it; files the layer opens inside it never
// follow a symbolic link in their last component.
#pragma once

#include <string>

#include "platform/core/Export.h"

// "$TMPDIR/brindlecove-<uid>/" ($TMPDIR when absolute, else /tmp), made on
// first use with mode 0700. A folder of that name that is not a folder of
// this user (a symbolic link, a file, another owner) is refused: "" with
// ERROR_ACCESS_DENIED; one of this user's with wider rights is narrowed to
// 0700 first.
PLATFORM_API std::string GetPrivateTempFolder();
// Whether a native path names an entry inside the private temporary folder
// (the folder is not created to answer).
PLATFORM_API bool IsInPrivateTempFolder(const std::string& nativePath);
