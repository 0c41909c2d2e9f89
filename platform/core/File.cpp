/*
 * Provides Win32-style file calls on POSIX descriptors, together with helpers for program and
 * configuration folders and for whole-file reads and writes. A file handle is a CFileObject that
 * owns its descriptor; AsFile turns the handle back into the object, and reads and writes then run
 * through the Transfer loop. Failures travel as errno until they are mapped to a Win32 code, so
 * errno must be saved before any cleanup call that could change it. Copying and replacing write a
 * temporary file beside the target and give it the final name only when it is complete.
 */
#include "platform/core/File.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/SecurityDescriptor.h"
#include "platform/core/StorageDevice.h"
#include "platform/core/Sync.h"
#include "platform/core/TempFolder.h"

namespace
{
// A file behind a HANDLE. Always signalled, as a Win32 file handle is for a
// synchronous wait. CloseHandle deletes it, which closes the descriptor.
class CFileObject : public CKernelObject
{
public:
    // Takes ownership of fd, which the destructor closes.
    CFileObject(int fd, DWORD access) : m_fd(fd), m_access(access) {}
    ~CFileObject() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool TryAcquire() override { return true; }
    int m_fd;
    DWORD m_access;
};

CFileObject* AsFile(HANDLE h)
{
    if (!h || h == INVALID_HANDLE_VALUE)
        return nullptr;
    // The pointer first goes back to CKernelObject, the type CreateFile hands out, and
    // dynamic_cast then yields null for a kernel object of another kind. The handle must still be
    // open.
    return dynamic_cast<CFileObject*>(static_cast<CKernelObject*>(h));
}

CFileObject* FileOrError(HANDLE h)
{
    CFileObject* f = AsFile(h);
    if (!f)
        SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

void SetErrnoError(int err) { SetLastError(Win32ErrorFromErrno(err)); }

// ENOENT means a missing file when the folder exists, else a missing path.
DWORD MissingError(const std::string& path)
{
    // For "/a/b.txt" the folder "/a" is tested. "b.txt" and "/b.txt" have no separate folder to
    // test, so they count as a missing file.
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return ERROR_FILE_NOT_FOUND;
    struct stat st;
    std::string dir = path.substr(0, slash);
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

void SetPathError(int err, const std::string& path)
{
    SetLastError(err == ENOENT ? MissingError(path) : Win32ErrorFromErrno(err));
}

// Moves n bytes in chunks the system accepts, retrying on EINTR; `step`
// moves one chunk at a byte offset from the start and returns what the call
// returned. A read that returns 0 is the end of the file; a write that
// returns 0 has no room left.
template <class Step> bool Transfer(size_t n, size_t* done, bool writing, Step step)
{
    *done = 0;
    // A count of 0 makes no system call and succeeds. After a failure *done still tells how many
    // bytes were moved before it.
    while (*done < n)
    {
        size_t chunk = n - *done;
        if (chunk > (size_t)INT_MAX)
            chunk = INT_MAX;
        ssize_t r = step(*done, chunk);
        if (r < 0)
        {
            // An interrupted call moved nothing, so the same chunk is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (r == 0)
        {
            if (!writing)
                break; // end of file
            // A return of 0 sets no errno, and callers read errno after a failure.
            errno = ENOSPC;
            return false;
        }
        *done += (size_t)r;
    }
    return true;
}

bool ReadAll(int fd, char* p, size_t n, long long offset, size_t* done)
{
    // A negative offset means the descriptor's own position, which the read advances. With an
    // offset of 0 or more pread is used and the position stays put. Success with *done below n
    // means the end of the file was reached.
    return Transfer(n, done, false,
                    [&](size_t at, size_t chunk)
                    {
                        return offset >= 0
                                   ? ::pread(fd, p + at, chunk, (off_t)(offset + (long long)at))
                                   : ::read(fd, p + at, chunk);
                    });
}

bool WriteAll(int fd, const char* p, size_t n, long long offset, size_t* done)
{
    // The offset works as in ReadAll, but success here means that all n bytes were written.
    return Transfer(n, done, true,
                    [&](size_t at, size_t chunk)
                    {
                        return offset >= 0
                                   ? ::pwrite(fd, p + at, chunk, (off_t)(offset + (long long)at))
                                   : ::write(fd, p + at, chunk);
                    });
}
} // namespace

DWORD Win32ErrorFromErrno(int err)
{
    switch (err)
    {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ELOOP: // a symbolic link refused (O_NOFOLLOW)
        return ERROR_ACCESS_DENIED;
    // Callers that want ERROR_FILE_EXISTS instead, such as CreateFile and CopyBytes, test for
    // EEXIST before they come here.
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
        return ERROR_BUSY;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case ENOSYS:
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    case EIO:
        return ERROR_GEN_FAILURE;
    // An unlisted errno still becomes an error, so a failure is never reported as success.
    default:
        return ERROR_GEN_FAILURE;
    }
}

std::string NativePath(const char* path)
{
    std::string out;
    // A null path becomes an empty string, which callers handle as an empty name.
    if (!path)
        return out;
    out = path;
    for (size_t i = 0; i < out.size(); ++i)
    {
        unsigned char c = (unsigned char)out[i];
        // A GBK lead byte (0x81..0xFE) takes the next byte with it; that
        // trail byte may be 0x5C and is part of the character, not a '\'.
        if (c >= 0x81 && c <= 0xFE && i + 1 < out.size())
            ++i;
        else if (c == '\\')
            out[i] = '/';
    }
    return out;
}

HANDLE CreateFile(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                  DWORD attributes, HANDLE)
{
    if (!name || !*name)
    {
        SetLastError(name ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // "\\.\PhysicalDrive0" and the like are devices, not paths.
    if (IsDevicePath(name))
        return OpenDevice(name);
    std::string path = NativePath(name);
    bool rd = (access & (GENERIC_READ | GENERIC_ALL)) != 0;
    // GENERIC_ALL counts as both reading and writing. With neither direction asked for, the file
    // is opened for reading, which is enough to query its size.
    bool wr = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    int flags = O_CLOEXEC;
    // In the private temporary folder a planted symbolic link is refused,
    // never followed.
    if (IsInPrivateTempFolder(path))
        flags |= O_NOFOLLOW;
    if (attributes & FILE_FLAG_WRITE_THROUGH)
        flags |= O_DSYNC; // every write reaches the disk before it returns
    flags |= (rd && wr) ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
    // Looked up before the open, because afterwards O_CREAT no longer shows whether the file was
    // there. The answer decides the last error set on success.
    bool existed = ::access(path.c_str(), F_OK) == 0;
    switch (disposition)
    {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        // Truncating through a descriptor opened only for reading is not defined by POSIX, so
        // write access is required.
        if (!wr)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_TRUNC;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Only a regular file is opened: a folder, a FIFO or a device is refused
    // before it is touched (O_TRUNC must not reach one, and opening a FIFO
    // waits for its other end). O_NONBLOCK keeps the open itself from
    // waiting should the path change meanwhile; the fstat below refuses it.
    struct stat st;
    // CREATE_NEW is left to O_EXCL, which fails with EEXIST for whatever is there and so reports
    // ERROR_FILE_EXISTS.
    if (existed && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && disposition != CREATE_NEW)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // A file it creates gets the permission bits of the descriptor given.
    unsigned mode = 0666;
    if (security && security->lpSecurityDescriptor &&
        !SecurityDescriptorMode(security->lpSecurityDescriptor, FALSE, &mode))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_NONBLOCK, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        // Here EEXIST comes from O_EXCL and means CREATE_NEW found the name taken.
        if (errno == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            SetPathError(errno, path);
        return INVALID_HANDLE_VALUE;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The last error carries information on success too: a caller of CREATE_ALWAYS or OPEN_ALWAYS
    // learns from it whether the file was already there.
    SetLastError((existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS))
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    // The cast to the base class must come before the conversion to HANDLE, because AsFile casts
    // the handle back to exactly that type.
    return static_cast<CKernelObject*>(new CFileObject(fd, access));
}

int FileDescriptor(HANDLE file)
{
    // The descriptor is only lent: the handle still owns it, and it becomes invalid when the
    // handle is closed. The result is -1, with no last error set here, when the handle is no file.
    CFileObject* f = AsFile(file);
    return f ? f->m_fd : -1;
}

namespace
{
// ReadFile and WriteFile at the file's position: the count done is 0 until
// the call has a file and a buffer; overlapped transfers are not offered. A
// descriptor opened without the direction asked for fails with EBADF, which
// Win32 reports as access denied.
template <class Transfer>
BOOL TransferAtPosition(HANDLE file, const void* buffer, DWORD count, LPDWORD done,
                        LPOVERLAPPED overlapped, Transfer transfer)
{
    if (done)
        *done = 0;
    CFileObject* f = FileOrError(file);
    if (!f)
        return FALSE;
    if (overlapped || (!buffer && count))
    {
        SetLastError(overlapped ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Counted in a local because done may be null.
    size_t moved = 0;
    bool ok = transfer(f->m_fd, &moved);
    // Stored before the result is looked at, so a transfer that fails midway still reports the
    // bytes that were moved.
    if (done)
        *done = (DWORD)moved;
    if (!ok)
    {
        SetErrnoError(errno == EBADF ? EACCES : errno);
        return FALSE;
    }
    return TRUE;
}
} // namespace

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped)
{
    // The offset -1 selects the file's own position. At the end of the file the call succeeds with
    // a count of 0, which is how a reader notices the end.
    return TransferAtPosition(file, buffer, toRead, read, overlapped,
                              [&](int fd, size_t* moved) {
                                  return ReadAll(fd, static_cast<char*>(buffer), toRead, -1, moved);
                              });
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped)
{
    // Also at the file's own position; success means that all toWrite bytes were written.
    return TransferAtPosition(
        file, buffer, toWrite, written, overlapped,
        [&](int fd, size_t* moved)
        { return WriteAll(fd, static_cast<const char*>(buffer), toWrite, -1, moved); });
}

long long FileReadAt(HANDLE file, void* buffer, size_t n, unsigned long long offset)
{
    CFileObject* f = FileOrError(file);
    if (!f)
        return -1;
    // An offset above LLONG_MAX would turn negative in the cast below, and ReadAll would take that
    // for "use the file position".
    if ((!buffer && n) || offset > (unsigned long long)LLONG_MAX)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    size_t done = 0;
    if (!ReadAll(f->m_fd, static_cast<char*>(buffer), n, (long long)offset, &done))
    {
        SetErrnoError(errno == EBADF ? EACCES : errno);
        return -1;
    }
    // May be less than n at the end of the file. The file position is not moved, so these calls
    // can be mixed with ReadFile.
    return (long long)done;
}

long long FileWriteAt(HANDLE file, const void* buffer, size_t n, unsigned long long offset)
{
    CFileObject* f = FileOrError(file);
    if (!f)
        return -1;
    // The same limit as in FileReadAt, for the same reason: WriteAll reads a negative offset as
    // the current position.
    if ((!buffer && n) || offset > (unsigned long long)LLONG_MAX)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    size_t done = 0;
    if (!WriteAll(f->m_fd, static_cast<const char*>(buffer), n, (long long)offset, &done))
    {
        // The result is -1 even if some bytes were written before the failure; the partial count
        // is dropped.
        SetErrnoError(errno == EBADF ? EACCES : errno);
        return -1;
    }
    return (long long)done;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method)
{
    CFileObject* f = FileOrError(file);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    // The low half goes through DWORD so that its sign does not spread over the high half: high 1
    // with low 0 is 4294967296, and high -1 with low -10 is -10. Without a high part, distance is
    // a signed 32-bit move.
    long long move = distanceHigh ? (long long)(((unsigned long long)(DWORD)*distanceHigh << 32) | (DWORD)distance)
                                  : (long long)distance;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // The starting point is found first and the target checked against it, so a refused move never
    // touches the pointer.
    off_t base = 0;
    if (whence == SEEK_CUR)
        base = ::lseek(f->m_fd, 0, SEEK_CUR);
    else if (whence == SEEK_END)
    {
        // The size comes from fstat because seeking to the end would already move the pointer.
        struct stat st;
        base = ::fstat(f->m_fd, &st) == 0 ? st.st_size : -1;
    }
    if (base < 0)
    {
        SetErrnoError(errno);
        return INVALID_SET_FILE_POINTER;
    }
    // Win32 refuses a position before the start with ERROR_NEGATIVE_SEEK
    // and leaves the pointer where it was.
    if ((move < 0 && (long long)base + move < 0) || (move > 0 && (long long)base > LLONG_MAX - move))
    {
        SetLastError(move < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    off_t pos = ::lseek(f->m_fd, (off_t)((long long)base + move), SEEK_SET);
    if (pos < 0)
    {
        SetErrnoError(errno);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = (LONG)(DWORD)((unsigned long long)pos >> 32);
    // The low half of a valid position can equal INVALID_SET_FILE_POINTER, for example at
    // 0xFFFFFFFF. A caller tells that from a failure by the last error, so it must be cleared.
    SetLastError(ERROR_SUCCESS);
    return (DWORD)pos;
}

BOOL SetEndOfFile(HANDLE file)
{
    CFileObject* f = FileOrError(file);
    if (!f)
        return FALSE;
    // The file is cut or extended to its current position; a part added this way reads as zeros.
    off_t pos = ::lseek(f->m_fd, 0, SEEK_CUR);
    int r;
    do
        r = pos < 0 ? -1 : ::ftruncate(f->m_fd, pos);
    while (r < 0 && errno == EINTR);
    if (r < 0)
    {
        // ftruncate reports a descriptor not open for writing as EBADF or EINVAL, which to the
        // caller is a matter of access.
        SetErrnoError(errno == EBADF || errno == EINVAL ? EACCES : errno);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    CFileObject* f = FileOrError(file);
    if (!f)
        return INVALID_FILE_SIZE;
    struct stat st;
    if (::fstat(f->m_fd, &st) != 0)
    {
        SetErrnoError(errno);
        return INVALID_FILE_SIZE;
    }
    unsigned long long size = (unsigned long long)st.st_size;
    if (sizeHigh)
        *sizeHigh = (DWORD)(size >> 32);
    // As in SetFilePointer, the low half of a real size may look like the failure value, and only
    // the last error tells them apart.
    SetLastError(ERROR_SUCCESS);
    return (DWORD)size;
}

BOOL FlushFileBuffers(HANDLE file)
{
    CFileObject* f = FileOrError(file);
    if (!f)
        return FALSE;
    // Waits until the file's written data has been handed to the storage device.
    if (::fsync(f->m_fd) != 0)
    {
        SetErrnoError(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFile(LPCSTR name)
{
    std::string path = NativePath(name);
    struct stat st;
    // lstat does not follow links, so a symbolic link to a folder is not taken for a folder and
    // the link itself is deleted.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(path.c_str()) != 0)
    {
        SetPathError(errno, path);
        return FALSE;
    }
    return TRUE;
}

namespace
{
// Copies src to dst through "<dst>.copy-XXXXXX" and a rename.
bool CopyBytes(const std::string& src, const std::string& dst, bool failIfExists)
{
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
    {
        SetPathError(errno, src);
        return false;
    }
    struct stat st;
    // A folder can be opened for reading, so it has to be refused here.
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode))
    {
        ::close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // The temporary file lies beside the target because link and rename work only within one file
    // system.
    std::string tmp = dst + ".copy-XXXXXX";
    int out = ::mkstemp(tmp.data());
    if (out < 0)
    {
        // Saved because close may change errno before the error is reported.
        int err = errno;
        ::close(in);
        SetPathError(err, dst);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;)
    {
        size_t got = 0;
        if (!ReadAll(in, buf, sizeof buf, -1, &got))
        {
            ok = false;
            break;
        }
        // ReadAll fills the whole buffer unless the file ends, so only a count of 0 is the end; a
        // short block is still written first.
        if (got == 0)
            break;
        size_t put = 0;
        if (!WriteAll(out, buf, got, -1, &put))
        {
            ok = false;
            break;
        }
    }
    // Taken before the calls below can change errno. It has a meaning only when ok is false.
    int err = errno;
    ::fchmod(out, st.st_mode & 07777);
    // The data is flushed before the file gets its final name, so that after a crash the name does
    // not stand for contents that never reached the disk.
    if (ok && ::fsync(out) != 0)
    {
        ok = false;
        err = errno;
    }
    ::close(in);
    // close can report a write error that was held back, so it counts as a failure of the copy.
    if (::close(out) != 0 && ok)
    {
        ok = false;
        err = errno;
    }
    if (ok)
    {
        // link() refuses an existing target atomically; rename() replaces.
        int r = failIfExists ? ::link(tmp.c_str(), dst.c_str()) : ::rename(tmp.c_str(), dst.c_str());
        if (r != 0)
        {
            ok = false;
            err = errno;
        }
    }
    ::unlink(tmp.c_str()); // after link(), or on failure; harmless after rename()
    if (!ok)
    {
        if (err == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            SetPathError(err, dst);
    }
    return ok;
}
} // namespace

BOOL MoveFileEx(LPCSTR from, LPCSTR to, DWORD flags)
{
    std::string src = NativePath(from), dst = NativePath(to);
    // A null name arrives here as an empty string and is refused as well.
    if (src.empty() || dst.empty())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int r;
    if (flags & MOVEFILE_REPLACE_EXISTING)
        r = ::rename(src.c_str(), dst.c_str());
    else
    {
        // Refuses an existing target with EEXIST in the same step as the rename, so nothing can
        // slip in between.
        r = ::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS))
        {
            // The file system cannot refuse atomically: check, then rename.
            if (::access(dst.c_str(), F_OK) == 0)
            {
                // access succeeded and set no errno, so the reason is put in by hand for the error
                // handling below.
                errno = EEXIST;
                r = -1;
            }
            else
                r = ::rename(src.c_str(), dst.c_str());
        }
    }
    // EXDEV means the two paths are on different file systems, where a rename is impossible. The
    // source is removed only after the copy is complete; a failed copy leaves it in place.
    if (r != 0 && errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED))
    {
        if (!CopyBytes(src, dst, !(flags & MOVEFILE_REPLACE_EXISTING)))
            return FALSE;
        ::unlink(src.c_str());
        return TRUE;
    }
    if (r != 0)
    {
        if (errno == EXDEV)
            SetLastError(ERROR_NOT_SUPPORTED);
        else if (errno == ENOENT && ::access(src.c_str(), F_OK) != 0)
            SetPathError(ENOENT, src);
        else
            SetPathError(errno, dst);
        return FALSE;
    }
    if (flags & MOVEFILE_WRITE_THROUGH)
    {
        // A rename is recorded in the folder, so the folder is what gets flushed: "a/b.txt" gives
        // "a/", and "b.txt" gives ".". A failure here is not reported, as the move itself has been
        // done.
        std::string dir = dst.rfind('/') == std::string::npos ? "." : dst.substr(0, dst.rfind('/') + 1);
        int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d >= 0)
        {
            ::fsync(d);
            ::close(d);
        }
    }
    return TRUE;
}

// Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
BOOL MoveFile(LPCSTR from, LPCSTR to) { return MoveFileEx(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL CopyFile(LPCSTR from, LPCSTR to, BOOL failIfExists)
{
    std::string src = NativePath(from), dst = NativePath(to);
    if (src.empty() || dst.empty())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return CopyBytes(src, dst, failIfExists != FALSE);
}

DWORD GetFileAttributes(LPCSTR name)
{
    std::string path = NativePath(name);
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
    {
        // With an empty path stat was never called, so errno says nothing and ENOENT stands in for
        // it.
        SetPathError(path.empty() ? ENOENT : errno, path);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= FILE_ATTRIBUTE_DIRECTORY;
    // Read-only here means that this process may not write, not that some permission bit is clear.
    if (::access(path.c_str(), W_OK) != 0)
        attr |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL is given only when no other attribute applies.
    return attr ? attr : FILE_ATTRIBUTE_NORMAL;
}

BOOL CreateDirectory(LPCSTR name, LPSECURITY_ATTRIBUTES security)
{
    // The default before the umask is applied. A given descriptor replaces it, and TRUE below asks
    // for the bits of a folder rather than a file.
    unsigned mode = 0777;
    if (security && security->lpSecurityDescriptor &&
        !SecurityDescriptorMode(security->lpSecurityDescriptor, TRUE, &mode))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = NativePath(name);
    if (::mkdir(path.c_str(), mode) != 0)
    {
        SetPathError(errno, path);
        // For mkdir ENOENT concerns the path leading to the new folder. This also covers an empty
        // name, which SetPathError would report as a missing file.
        if (errno == ENOENT)
            SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectory(LPCSTR name)
{
    std::string path = NativePath(name);
    // Only an empty folder is removed; one with contents gives ERROR_DIR_NOT_EMPTY.
    if (::rmdir(path.c_str()) != 0)
    {
        SetPathError(errno, path);
        return FALSE;
    }
    return TRUE;
}

DWORD GetTempPath(DWORD size, LPSTR buffer)
{
    std::string dir = GetPrivateTempFolder();
    if (dir.empty())
        return 0;
    // The size needed includes the terminator, while the result on success does not. A folder of
    // 10 characters returns 10 with a buffer of 11, and 11 with a buffer of 10, so a result not
    // below size means nothing was copied.
    if (!buffer || size < dir.size() + 1)
        return (DWORD)(dir.size() + 1);
    memcpy(buffer, dir.c_str(), dir.size() + 1);
    return (DWORD)dir.size();
}

UINT GetTempFileName(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR out)
{
    if (!path || !out)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string dir = NativePath(path);
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    // At most the first three bytes of the prefix are used.
    std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
    auto make = [&](UINT n) {
        char hex[16];
        // Only the low 16 bits go into the name: folder "/tmp", prefix "abc" and 0x1A2B give
        // "/tmp/abc1A2B.tmp".
        snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
        return dir + pre + hex + ".tmp";
    };
    // A number given by the caller only builds the name: no file is created, and nothing checks
    // whether one exists.
    if (unique)
    {
        std::string name = make(unique);
        // Keeps the name and its terminator within MAX_PATH bytes, the size that out must have.
        if (name.size() >= MAX_PATH)
        {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        memcpy(out, name.c_str(), name.size() + 1);
        return unique;
    }
    // Start from a value that differs between processes and calls, then
    // take the first name that O_EXCL can create.
    static std::atomic<unsigned> counter{0};
    unsigned start = (unsigned)getpid() * 2654435761u + counter.fetch_add(7919) + (unsigned)GetTickCount();
    for (unsigned i = 0; i < 0x10000u; ++i)
    {
        UINT n = ((start + i) & 0xFFFFu);
        // 0 is the failure result, so it can never be a number in use. That leaves 65535 names to
        // try.
        if (n == 0)
            continue;
        std::string name = make(n);
        if (name.size() >= MAX_PATH)
        {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        // The empty file is left behind on purpose: it reserves the name until the caller opens
        // it.
        int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            ::close(fd);
            memcpy(out, name.c_str(), name.size() + 1);
            return n;
        }
        // Only a taken name is worth another try; a missing or unwritable folder would fail for
        // the next number too.
        if (errno != EEXIST)
        {
            SetPathError(errno, name);
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

namespace
{
// The executable's path as it was when the process started. The updater
// moves the running program's file into BACKUP before copying the new one
// in; /proc/self/exe then names the moved file, but the program's file is
// still the path it was started from (as GetModuleFileName reports on
// Win32). Read when the library loads, before anything can move it.
struct ExePath
{
    std::string path;
    int err = 0;
};

const ExePath& ExecutableAtStart()
{
    // Filled once, on the first call, and never changed afterwards, so the references and pointers
    // handed out stay valid.
    static const ExePath exe = [] {
        ExePath e;
        char buf[PATH_MAX + 1];
        // readlink adds no terminator, so the length it returns is used. A failure is kept in err,
        // so that a later GetModuleFileName can still report it.
        ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
        if (n < 0)
            e.err = errno;
        else
            e.path.assign(buf, (size_t)n);
        return e;
    }();
    return exe;
}

__attribute__((constructor)) void ReadExecutableAtLoad() { ExecutableAtStart(); }
} // namespace

DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size)
{
    // Only the program itself, a null module, can be asked for.
    if (module)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const ExePath& exe = ExecutableAtStart();
    if (exe.path.empty())
    {
        SetErrnoError(exe.err ? exe.err : ENOENT);
        return 0;
    }
    const char* path = exe.path.c_str();
    size_t n = exe.path.size();
    if (!buffer || size == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Equality counts as too small, because the terminator needs a byte. "/opt/x" with size 5
    // gives "/opt" and returns 5; since a complete path returns less than size, a result equal to
    // size tells the caller it was cut.
    if ((DWORD)n >= size)
    {
        memcpy(buffer, path, size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    memcpy(buffer, path, (size_t)n + 1);
    SetLastError(ERROR_SUCCESS);
    return (DWORD)n;
}

std::string GetProgramFolder()
{
    const std::string& p = ExecutableAtStart().path;
    if (p.empty())
        return std::string();
    // The final slash is kept: "/opt/app/run" gives "/opt/app/".
    return p.substr(0, p.rfind('/') + 1);
}

std::string GetUserConfigFolder()
{
    const char* xdg = getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored, as it would depend on the current folder. The path is
    // only built here; the folder is not created.
    if (xdg && xdg[0] == '/')
        base = xdg;
    else
    {
        const char* home = getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    if (base.back() != '/')
        base += '/';
    return base + "Brindlecove/";
}

BOOL CreateFolderPath(const std::string& path, bool privateMode)
{
    std::string p = NativePath(path.c_str());
    struct stat st;
    if (p.empty())
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // Visits every prefix that ends before a slash or at the end: "/a/b" is handled as "/a", then
    // "/a/b". Starting at 1 passes over the leading slash, so the root is never tried on its own.
    for (size_t i = 1; i <= p.size(); ++i)
    {
        if (i < p.size() && p[i] != '/')
            continue;
        std::string part = p.substr(0, i);
        if (::stat(part.c_str(), &st) == 0)
        {
            if (!S_ISDIR(st.st_mode))
            {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return FALSE;
            }
            // An existing folder keeps its mode; privateMode affects only the folders made here.
            continue;
        }
        // EEXIST is accepted because another process may have made the folder since the stat.
        if (::mkdir(part.c_str(), privateMode ? 0700 : 0777) != 0 && errno != EEXIST)
        {
            SetPathError(errno, part);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL ReadWholeFile(const std::string& path, std::string* out, unsigned long long maxBytes)
{
    out->clear();
    int fd;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer; it is refused below anyway.
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        SetPathError(errno, path);
        return FALSE;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Read to the end rather than trusting the size: the file may change.
    char buf[65536];
    for (;;)
    {
        size_t got = 0;
        if (!ReadAll(fd, buf, sizeof buf, -1, &got))
        {
            // close may change errno, so the read's error is saved first.
            int err = errno;
            ::close(fd);
            SetErrnoError(err);
            return FALSE;
        }
        if (got == 0)
            break;
        // Checked before appending, so out never grows beyond maxBytes; a file of exactly maxBytes
        // is accepted.
        if (out->size() + got > maxBytes)
        {
            ::close(fd);
            out->clear();
            SetLastError(ERROR_FILE_TOO_LARGE);
            return FALSE;
        }
        out->append(buf, got);
    }
    ::close(fd);
    return TRUE;
}

BOOL ReplaceFileContents(const std::string& pathIn, const void* data, size_t n, unsigned newMode)
{
    std::string path = NativePath(pathIn.c_str());
    // A path ending in a slash names a folder, and there is no file name to write to.
    if (path.empty() || path.back() == '/')
    {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    // Follow a symbolic link so that the link stays and its target changes.
    char real[PATH_MAX];
    struct stat st;
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (exists && ::realpath(path.c_str(), real))
        path = real;
    std::string dir = path.rfind('/') == std::string::npos ? "." : path.substr(0, path.rfind('/') + 1);

    // Together with the process id this gives each call its own temporary name. The loop below
    // steps over names left behind, up to 100 of them.
    static std::atomic<unsigned> counter{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        char suffix[48];
        snprintf(suffix, sizeof suffix, ".tmp-%d-%u", (int)getpid(), counter.fetch_add(1));
        tmp = path + suffix;
        // While a replacement is being written only the owner can open it; the old file's mode is
        // put on once the contents are complete. A new file gets newMode at once, less the umask.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : newMode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
    {
        SetPathError(errno, path);
        return FALSE;
    }
    size_t done = 0;
    bool ok = WriteAll(fd, static_cast<const char*>(data), n, -1, &done);
    int err = errno;
    if (ok && exists)
        ::fchmod(fd, st.st_mode & 07777);
    // Must come before the rename, or a crash could leave the final name on incomplete contents.
    if (ok && ::fsync(fd) != 0)
    {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        err = errno;
    }
    // The rename swaps the file in one step, so a reader sees either the old contents or the new,
    // never a mixture. Up to here the old file has not been touched.
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0)
    {
        ok = false;
        err = errno;
    }
    if (!ok)
    {
        ::unlink(tmp.c_str());
        // A file beyond the permitted size is reported as a full disk.
        SetErrnoError(err == EFBIG ? ENOSPC : err);
        return FALSE;
    }
    // The rename itself reaches the disk with the folder.
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0)
    {
        ::fsync(d);
        ::close(d);
    }
    return TRUE;
}
