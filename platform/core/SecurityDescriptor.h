// Security descriptors in their string form (SDDL), as far as the files and
// folders the system creates need them: a protected access list of "allow"
// entries for the owner and for everyone. Linux keeps permission bits where
// the system keeps access lists, so a descriptor here is the permission bits
// it stands for; CreateFile and CreateDirectory give a file or folder they
// create those bits when SECURITY_ATTRIBUTES carries such a descriptor.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

typedef void* PSECURITY_DESCRIPTOR;

#define SDDL_REVISION_1 1

// Parses "D:P" (or "D:") and any number of entries "(A;;rights;;;trustee)":
// rights GA or FA (all: read and write, and for a folder also search), GR or
// FR (read), GW or FW (write), GX or FX (run and search); trustee OW or CO
// (the owner) or WD (everyone). A protected list grants nothing beyond its
// entries. *descriptor becomes a block for LocalFree; *size, when given, its
// size. FALSE with ERROR_INVALID_PARAMETER for a null text or result, or a
// revision other than SDDL_REVISION_1; ERROR_INVALID_ACL for any other text
// (an owner or group part, a deny entry, flags, other rights or trustees).
PLATFORM_API BOOL ConvertStringSecurityDescriptorToSecurityDescriptor(LPCSTR text, DWORD revision,
                                                                      PSECURITY_DESCRIPTOR* descriptor,
                                                                      ULONG* size);

// ---- used by the layer ----
// The permission bits of a descriptor made above, for a file (isFolder
// false) or a folder; FALSE for null or for any other block.
PLATFORM_API BOOL SecurityDescriptorMode(PSECURITY_DESCRIPTOR descriptor, BOOL isFolder,
                                         unsigned* mode);
