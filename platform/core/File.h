// Win32 file access over POSIX descriptors: CreateFile and the handle calls,
// positional reads and writes for the container file, and the path, folder
// and temporary-file functions. Failures set the Win32 error (GetLastError).
//
// Paths: the system's code writes '\'-separated paths; every call here takes
// them through NativePath first ('\' becomes '/', never inside a GBK
// double-byte character). Share modes are accepted and not enforced: Linux
// has no mandatory sharing, and the system only asks for shared access.
#pragma once

#include <string>

#include "platform/core/Export.h"
#include "platform/core/WinError.h"
#include "platform/core/WinTypes.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

struct SECURITY_ATTRIBUTES
{
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// The path as Linux spells it: every '\' that is not the trail byte of a GBK
// double-byte character becomes '/'. Nothing else changes (no drive letters,
// no case folding); NULL gives "".
PLATFORM_API std::string NativePath(const char* path);

// Opens or creates a file. access: GENERIC_READ and/or GENERIC_WRITE;
// disposition: CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS or
// TRUNCATE_EXISTING. Returns a handle (close it with CloseHandle) or
// INVALID_HANDLE_VALUE with the error set (ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_FILE_EXISTS, ERROR_ACCESS_DENIED, ...).
// CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with the error
// ERROR_ALREADY_EXISTS, else 0. Only regular files are opened: a folder, a
// FIFO or a device is refused at once (access denied), never waited on.
// FILE_FLAG_WRITE_THROUGH makes every write synchronous; other flags and
// attributes are accepted and have no effect. A file it creates gets the
// permission bits of security->lpSecurityDescriptor when one is given
// (SecurityDescriptor.h: "D:P(A;;FA;;;OW)" is 0600), else 0666 less the
// umask; a descriptor not made there is ERROR_INVALID_PARAMETER.
PLATFORM_API HANDLE CreateFile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags, HANDLE templateFile);
// Read and write at the handle's file pointer and advance it. Reading at or
// past the end succeeds with 0 bytes. Overlapped I/O is not supported (the
// argument must be NULL). Short counts from the kernel are continued.
PLATFORM_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
PLATFORM_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
                            LPOVERLAPPED overlapped);
// Moves the file pointer by the 64-bit distance (high:low, high may be NULL:
// then low is a signed 32-bit distance). Returns the new position's low part
// (and its high part through high) or INVALID_SET_FILE_POINTER with the error
// set (ERROR_NEGATIVE_SEEK); a valid position whose low part is 0xFFFFFFFF
// comes with the error 0.
PLATFORM_API DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
// Cuts or extends the file at the file pointer.
PLATFORM_API BOOL SetEndOfFile(HANDLE file);
// The size's low part and, through high, its high part; INVALID_FILE_SIZE
// with the error set on failure.
PLATFORM_API DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
PLATFORM_API BOOL FlushFileBuffers(HANDLE file);

// Positional I/O for the container file (pread/pwrite: the file pointer does
// not move, so no mapping is needed and a file that another process cuts
// short only gives short reads). Interrupted calls are retried and short
// counts continued. FileReadAt returns the bytes read (fewer than n at the end
// of the file), FileWriteAt the bytes written (n on success); both -1 with
// the error set on failure.
PLATFORM_API long long FileReadAt(HANDLE file, void* buffer, size_t n, unsigned long long offset);
PLATFORM_API long long FileWriteAt(HANDLE file, const void* buffer, size_t n, unsigned long long offset);
// The descriptor behind a file handle, -1 for anything else.
PLATFORM_API int FileDescriptor(HANDLE file);

PLATFORM_API BOOL DeleteFile(LPCSTR name);
// Renames; with MOVEFILE_REPLACE_EXISTING an existing target is replaced
// atomically, without it the call fails with ERROR_ALREADY_EXISTS. With
// MOVEFILE_COPY_ALLOWED a move across file systems copies and deletes.
PLATFORM_API BOOL MoveFileEx(LPCSTR from, LPCSTR to, DWORD flags);
PLATFORM_API BOOL MoveFile(LPCSTR from, LPCSTR to);
// Copies the bytes (and the permission bits); failIfExists refuses an
// existing target with ERROR_FILE_EXISTS. The target is written beside
// itself and renamed, so a failed copy never leaves half a file.
PLATFORM_API BOOL CopyFile(LPCSTR from, LPCSTR to, BOOL failIfExists);
// FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_READONLY (no write permission),
// else FILE_ATTRIBUTE_NORMAL; INVALID_FILE_ATTRIBUTES when absent.
PLATFORM_API DWORD GetFileAttributes(LPCSTR name);
// One folder (the parent must exist); ERROR_ALREADY_EXISTS when it does.
// The security descriptor gives its permission bits as for CreateFile
// ("D:P(A;;FA;;;OW)" is 0700), else 0777 less the umask.
PLATFORM_API BOOL CreateDirectory(LPCSTR name, LPSECURITY_ATTRIBUTES security);
PLATFORM_API BOOL RemoveDirectory(LPCSTR name);

// The temporary folder ($TMPDIR, else /tmp) with a trailing '/'. Returns the
// length written without the terminator, or the size needed (with it) when
// the buffer is too small.
PLATFORM_API DWORD GetTempPath(DWORD size, LPSTR buffer);
// "<path>/<first 3 of prefix><hex>.tmp" into out (MAX_PATH bytes). unique 0:
// a new name is chosen and the file created empty (never an existing one);
// else the name is made from the low 16 bits of unique and nothing is
// created. Returns the number used (unique itself when given), 0 with the
// error set on failure.
PLATFORM_API UINT GetTempFileName(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR out);
// module NULL: the executable's full path (/proc/self/exe). Returns the
// length copied; when the path does not fit it is cut to size-1 characters,
// terminated, and the result is size with ERROR_INSUFFICIENT_BUFFER. Other
// modules: 0 with ERROR_MOD_NOT_FOUND.
PLATFORM_API DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size);
// The executable's folder with a trailing '/' ("" when it cannot be read).
PLATFORM_API std::string GetProgramFolder();

// The per-user settings folder: "$XDG_CONFIG_HOME/Brindlecove/" (an absolute
// XDG_CONFIG_HOME only), else "$HOME/.config/Brindlecove/", with a trailing
// '/'. It is not created here.
PLATFORM_API std::string GetUserConfigFolder();
// Creates a folder and its missing parents (mode 0700 for new ones when
// privateMode, else 0777 less the umask). TRUE when it exists afterwards.
PLATFORM_API BOOL CreateFolderPath(const std::string& path, bool privateMode);
// Replaces the file at path by the bytes, atomically: they are written to a
// new file beside it, flushed to disk, renamed over path and the folder is
// flushed. A failure at any step leaves the old file as it was and removes
// the new one. An existing file keeps its permission bits; a new one gets
// newMode (less the umask). A symbolic link is followed, so its target is
// replaced. FALSE with the error set on failure.
PLATFORM_API BOOL ReplaceFileContents(const std::string& path, const void* data, size_t n, unsigned newMode);
// Reads a whole regular file of at most maxBytes. FALSE with
// ERROR_FILE_NOT_FOUND when it does not exist, ERROR_FILE_TOO_LARGE past
// maxBytes, ERROR_ACCESS_DENIED for anything but a regular file (a FIFO or
// device is never waited on), another error when it cannot be read.
PLATFORM_API BOOL ReadWholeFile(const std::string& path, std::string* out,
                                unsigned long long maxBytes = 64ull << 20);
