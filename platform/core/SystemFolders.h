// The Win32 system folders, mapped to the program's own folder (Linux has no
// Windows or system folder; what the program looks for there, it ships
// itself), and the volume information of the file system that holds a path.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// The program folder without its trailing separator. Results as Win32: the
// length without the terminator, or, when the buffer is too small, the size
// needed with it (the buffer is left alone); 0 with the error set when the
// folder cannot be read.
PLATFORM_API UINT GetWindowsDirectory(LPSTR buffer, UINT size);
PLATFORM_API UINT GetSystemDirectory(LPSTR buffer, UINT size);

#define FILE_CASE_SENSITIVE_SEARCH 0x00000001u
#define FILE_CASE_PRESERVED_NAMES 0x00000002u

// Volume information of the file system that holds root (any existing path,
// '\' or '/' separated). The serial number is the file system's id (for
// ext4 and most others derived from its UUID, so it stays the same across
// boots), else the device number. The volume name is empty; the file
// system name is the kernel's for the common types, else "unknown". Every
// out pointer may be NULL. FALSE with the error set when root cannot be
// examined, or ERROR_INSUFFICIENT_BUFFER when a text does not fit.
PLATFORM_API BOOL GetVolumeInformation(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize,
                                       LPDWORD serialNumber, LPDWORD maxComponentLength,
                                       LPDWORD fileSystemFlags, LPSTR fileSystemName,
                                       DWORD fileSystemNameSize);
