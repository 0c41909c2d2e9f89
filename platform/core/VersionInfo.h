// Version resources of module files: GetFileVersionInfoSize,
// GetFileVersionInfo and VerQueryValue over the version block that the
// resource compiler embeds in every module of the project (the ELF section
// described in VersionBlock.h), read from the file without loading it.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/VersionBlock.h"
#include "platform/core/WinTypes.h"

typedef UINT* PUINT;

#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L

// The bytes of the file's version block; 0 with the error set when the file
// cannot be read (ERROR_FILE_NOT_FOUND, ...) or carries no version block
// (ERROR_RESOURCE_TYPE_NOT_FOUND: not an ELF file of this machine, no such
// section, or a section that is damaged or lies outside the file). handle
// (may be NULL) is set to 0.
PLATFORM_API DWORD GetFileVersionInfoSize(LPCSTR file, LPDWORD handle);
// Copies the block, at most size bytes (a shorter copy is a complete block
// of what fits: VerQueryValue finds only what lies inside it). size below 8
// fails with ERROR_INSUFFICIENT_BUFFER.
PLATFORM_API BOOL GetFileVersionInfo(LPCSTR file, DWORD handle, DWORD size, LPVOID data);
// sub: "\" gives the VS_FIXEDFILEINFO; "\VarFileInfo\Translation" the
// array of translations (low word language, high word code page; *length
// in bytes); "\StringFileInfo\<table>\<key>" the value text (names
// compared with ASCII case folded; *length in characters with the
// terminator). '\' or '/' separate. FALSE with *length 0 when the block is
// damaged or holds no such value. The pointer points into block.
PLATFORM_API BOOL VerQueryValue(LPCVOID block, LPCSTR sub, LPVOID* buffer, PUINT length);
