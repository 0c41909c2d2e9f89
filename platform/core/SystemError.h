// The system's message texts for Win32 error numbers (FormatMessage with
// FORMAT_MESSAGE_FROM_SYSTEM), worded by the C library (strerror_r) where a
// POSIX errno matches the number, and the mapping between the two numberings.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

#include "platform/core/WinError.h"

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif
// "The system cannot find message text for message number ...": what a
// lookup of a number without a text reports.
#ifndef ERROR_MR_MID_NOT_FOUND
#define ERROR_MR_MID_NOT_FOUND 317L
#endif

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu

// Writes the system's text for messageId into buffer (size characters with
// the terminator) and returns its length. Only FORMAT_MESSAGE_FROM_SYSTEM
// (with or without FORMAT_MESSAGE_IGNORE_INSERTS) is offered; the language is
// the system's whatever languageId says. Texts end with "\r\n" as Win32's do.
// Failure returns 0 and sets the last error: ERROR_MR_MID_NOT_FOUND for a
// number without a text, ERROR_INSUFFICIENT_BUFFER when the text does not
// fit, ERROR_INVALID_PARAMETER for other flags or a null buffer.
PLATFORM_API DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                                 LPSTR buffer, DWORD size, void* arguments);

// The POSIX errno that a Win32 error number stands for, 0 when none does.
PLATFORM_API int ErrnoFromWin32Error(DWORD code);
