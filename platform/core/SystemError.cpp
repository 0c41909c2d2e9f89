/*
 * Turns a Win32 error number into message text in two steps: a small table of fixed sentences is
 * searched first, then the number is mapped to an errno and the C library supplies the words. The
 * chosen text is copied to the caller's buffer with a line end added. A number found in neither
 * table, a bad argument or a short buffer gives 0, with the reason left in the thread's last
 * error.
 */
#include "platform/core/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/Sync.h"

namespace
{
// Several Win32 numbers may share one errno (2 and 3 both give ENOENT), so the table can't be
// reversed to a single Win32 number.
struct ErrnoPair
{
    DWORD win32;
    int err;
};

// Win32 numbers whose meaning a POSIX errno carries; the C library words them.
const ErrnoPair kErrnoPairs[] = {
    {1, ENOSYS},
    {2, ENOENT},
    {3, ENOENT},
    {4, EMFILE},
    {5, EACCES},
    {6, EBADF},
    {8, ENOMEM},
    {11, ENOEXEC},
    {12, EACCES},
    {13, EINVAL},
    {14, ENOMEM},
    {29, EIO},
    {30, EIO},
    {31, EIO},
    {32, EBUSY},
    {33, EBUSY},
    {39, ENOSPC},
    {50, EOPNOTSUPP},
    {80, EEXIST},
    {87, EINVAL},
    {109, EPIPE},
    {112, ENOSPC},
    {120, ENOSYS},
    {122, ENOBUFS},
    {123, EINVAL},
    {145, ENOTEMPTY},
    {161, ENOENT},
    {170, EBUSY},
    {183, EEXIST},
    {206, ENAMETOOLONG},
    {1460, ETIMEDOUT},
    // Windows Sockets numbers
    {10004, EINTR},
    {10009, EBADF},
    {10013, EACCES},
    {10014, EFAULT},
    {10022, EINVAL},
    {10024, EMFILE},
    {10035, EWOULDBLOCK},
    {10036, EINPROGRESS},
    {10037, EALREADY},
    {10038, ENOTSOCK},
    {10039, EDESTADDRREQ},
    {10040, EMSGSIZE},
    {10041, EPROTOTYPE},
    {10042, ENOPROTOOPT},
    {10043, EPROTONOSUPPORT},
    {10045, EOPNOTSUPP},
    {10047, EAFNOSUPPORT},
    {10048, EADDRINUSE},
    {10049, EADDRNOTAVAIL},
    {10050, ENETDOWN},
    {10051, ENETUNREACH},
    {10052, ENETRESET},
    {10053, ECONNABORTED},
    {10054, ECONNRESET},
    {10055, ENOBUFS},
    {10056, EISCONN},
    {10057, ENOTCONN},
    {10058, ESHUTDOWN},
    {10060, ETIMEDOUT},
    {10061, ECONNREFUSED},
    {10064, EHOSTDOWN},
    {10065, EHOSTUNREACH},
};

// Win32 numbers without an errno of the same meaning: the layer's own words.
struct OwnText
{
    DWORD win32;
    const char* text;
};
// Success needs its entry here: ErrnoFromWin32Error uses 0 for no match, so number 0 would
// otherwise be reported as having no text.
const OwnText kOwnTexts[] = {
    {0, "The operation completed successfully."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {193, "The file is not a valid shared library."},
    {259, "No more data is available."},
    {317, "The system cannot find message text for this message number."},
};

// strerror_r in its GNU form returns the text (maybe in a static buffer).
const char* ErrnoText(int err, char* buf, size_t n)
{
    return strerror_r(err, buf, n);
}
} // namespace

int ErrnoFromWin32Error(DWORD code)
{
    for (const ErrnoPair& p : kErrnoPairs)
        if (p.win32 == code)
            return p.err;
    return 0;
}

DWORD FormatMessage(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void*)
{
    // The width bits are accepted but have no effect: the text is not wrapped.
    const DWORD known =
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK;
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & ~known) || !buffer || size == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = nullptr;
    // Must live as long as text, which may point into it after ErrnoText.
    char scratch[256];
    for (const OwnText& t : kOwnTexts)
        if (t.win32 == messageId)
            text = t.text;
    if (!text)
    {
        int err = ErrnoFromWin32Error(messageId);
        if (err == 0)
        {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
        text = ErrnoText(err, scratch, sizeof scratch);
    }
    // The first own text has 37 characters, so it needs a size of 40 and returns 39. A shorter
    // buffer is left untouched, not filled with a cut text.
    size_t n = strlen(text);
    // Room for the text, its "\r\n" and the terminator.
    if (n + 3 > size)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(buffer, text, n);
    buffer[n] = '\r';
    buffer[n + 1] = '\n';
    buffer[n + 2] = 0;
    // Counts the line end but not the terminator.
    return (DWORD)(n + 2);
}
