// dBASE III table image and its checked write.
#include "controls/GridDbf.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/CString.h"
#include "platform/ui/Afx.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MessageBox.h"

// Steps through whole characters from the start, because a trail byte cannot be told from a single
// byte when looked at alone. With max 3 and two double-byte characters, i reaches 2, the next step
// would make 4, and the result is 2.
size_t DbfCutLength(const char* text, size_t len, size_t max)
{
    size_t i = 0;
    while (i < len && i < max)
    {
        // A lead byte that is the last byte of the text counts as one byte, so the step never
        // passes len.
        size_t step = (IsDBCSLeadByte((BYTE)text[i]) && i + 1 < len) ? 2 : 1;
        if (i + step > max)
            break;
        i += step;
    }
    return i;
}

size_t CopyTextCut(char* to, size_t size, const char* text)
{
    // At most size bytes of text are examined, and size - 1 keeps room for the terminator; a size
    // of 0 would wrap here.
    size_t len = DbfCutLength(text, strnlen(text, size), size - 1);
    memmove(to, text, len);
    to[len] = 0;
    return len;
}

int DbfFieldLength(const tagDBFCOLUMN& column, const std::vector<std::vector<std::string>>& rows,
                   size_t index)
{
    int length = column.width;
    if (column.type == 'N')
        for (const auto& row : rows)
            if (index < row.size() && (int)row[index].size() > length)
                length = (int)row[index].size();
    // The field descriptor stores the length in one byte, so longer texts are cut to 255 when
    // BuildDbf copies them.
    if (length > 255)
        length = 255;
    if (length < 1)
        length = 1;
    return length;
}

namespace
{
void Put16(std::string& s, size_t at, unsigned v)
{
    s[at] = (char)(v & 0xFF);
    s[at + 1] = (char)((v >> 8) & 0xFF);
}
void Put32(std::string& s, size_t at, unsigned v)
{
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}
} // namespace

std::string BuildDbf(const std::vector<tagDBFCOLUMN>& columns,
                     const std::vector<std::vector<std::string>>& rows, int yy, int mm, int dd)
{
    std::vector<int> lengths;
    // A record begins with a one-byte deletion flag, so the length starts at 1: columns of 8 and
    // 10 bytes give 19.
    unsigned recordLength = 1;
    for (size_t c = 0; c < columns.size(); ++c)
    {
        lengths.push_back(DbfFieldLength(columns[c], rows, c));
        recordLength += (unsigned)lengths.back();
    }
    // 65535 is the most the 16-bit header and record lengths can say; the
    // grids have at most 256 columns of at most 255 bytes, which fits.
    unsigned headerLength = 33 + 32 * (unsigned)columns.size();
    // For two columns the header is 97 bytes: 32 fixed, 64 of descriptors and the end mark. The
    // zero fill also pads short names.
    std::string out(headerLength, '\0');
    out[0] = 0x03;
    out[1] = (char)(yy % 100);
    out[2] = (char)mm;
    out[3] = (char)dd;
    Put32(out, 4, (unsigned)rows.size());
    Put16(out, 8, headerLength);
    Put16(out, 10, recordLength);
    unsigned offset = 1;
    for (size_t c = 0; c < columns.size(); ++c)
    {
        size_t d = 32 + 32 * c;
        // The name has 11 bytes in the descriptor; stopping at 10 leaves a zero to end it.
        size_t n = DbfCutLength(columns[c].name.data(), columns[c].name.size(), 10);
        memcpy(&out[d], columns[c].name.data(), n);
        out[d + 11] = columns[c].type == 'N' ? 'N' : 'C';
        // Offsets count from the deletion flag, so columns of 8 and 10 bytes lie at 1 and 9, the
        // same places the record loop below fills.
        Put16(out, d + 12, offset);
        out[d + 16] = (char)lengths[c];
        out[d + 17] = (char)(columns[c].type == 'N' ? columns[c].decimals : 0);
        offset += (unsigned)lengths[c];
    }
    out[headerLength - 1] = 0x0D;
    out.reserve(headerLength + rows.size() * recordLength);
    std::string record;
    for (const auto& row : rows)
    {
        // A space in the first byte marks the record as not deleted; the other blanks pad short
        // texts and fill the cells a short row lacks.
        record.assign(recordLength, ' ');
        size_t at = 1;
        for (size_t c = 0; c < columns.size(); ++c)
        {
            if (c < row.size())
                memcpy(&record[at], row[c].data(),
                       DbfCutLength(row[c].data(), row[c].size(), (size_t)lengths[c]));
            // Moves on by the full field length even when the cell is short or absent, which keeps
            // later columns where their descriptors say.
            at += (size_t)lengths[c];
        }
        out += record;
    }
    return out;
}

namespace
{
// Writes the whole image to fd; 0 or the errno of the failure.
int WriteAll(int fd, const std::string& image)
{
    size_t done = 0;
    while (done < image.size())
    {
        ssize_t n = write(fd, image.data() + done, image.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing is reported as a full disk; retrying it could loop forever.
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += (size_t)n;
    }
    return 0;
}

int Failed(int rc, int err, std::string* errorText)
{
    if (errorText)
        *errorText = strerror(err);
    return rc;
}
} // namespace

int WriteDbfFile(const char* path, const std::string& image, std::string* errorText)
{
    // A device (or anything but a regular file) named by the user is written
    // as it is and left alone on failure.
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
    {
        int fd = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return Failed(-1, errno, errorText);
        int err = WriteAll(fd, image);
        // close can report an error the writes did not; an earlier error is kept as the reason.
        if (close(fd) != 0 && !err)
            err = errno;
        return err ? Failed(-2, err, errorText) : 0;
    }
    // A file: the table goes to a new file beside it, which takes the name
    // only once it is whole, so a failed write leaves an earlier file as it
    // was. A link is followed to the file it names.
    std::string target = path;
    if (exists)
        if (char* real = realpath(path, nullptr))
        {
            target = real;
            free(real);
        }
    std::string temp = target + ".XXXXXX";
    // mkostemp puts the real name into temp, which rename and unlink need later. Sharing the
    // target's directory keeps the rename within one file system.
    int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0)
        return Failed(-1, errno, errorText);
    // mkostemp gives access to the owner only, so the file takes the permission bits of the one it
    // replaces, or 0644 when new.
    int err = fchmod(fd, exists ? (st.st_mode & 07777) : 0644) != 0 ? errno : 0;
    if (!err)
        err = WriteAll(fd, image);
    // Closing comes before the rename so that a late write error still leaves the old file in
    // place.
    if (close(fd) != 0 && !err)
        err = errno;
    if (!err && rename(temp.c_str(), target.c_str()) != 0)
        err = errno;
    if (!err)
        return 0;
    unlink(temp.c_str());
    return Failed(-2, err, errorText);
}

int ExportDbfWithDialog(CWnd* parent,
                        const std::function<void(std::vector<tagDBFCOLUMN>&,
                                                 std::vector<std::vector<std::string>>&)>& snapshot)
{
    CFileDialog dlg(FALSE, "dbf", NULL,
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_LONGNAMES |
                        OFN_EXPLORER,
                    "DBF文件 (*.dbf)|*.dbf|全部文件(*.*)|*.*||", parent);
    if (dlg.DoModal() != IDOK)
        return 0;
    CString path = dlg.GetPathName();
    HWND owner = parent ? parent->GetSafeHwnd() : NULL;
    char text[400];
    if (path.GetLength() > 259)
    {
        snprintf(text, sizeof text, "创建文件(%.259s)失败!", (const char*)path);
        MessageBox(owner, text, "保存文件", MB_OK | MB_ICONERROR);
        return -1;
    }
    std::vector<tagDBFCOLUMN> columns;
    std::vector<std::vector<std::string>> rows;
    snapshot(columns, rows);
    time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    // tm_year counts from 1900 and BuildDbf keeps its last two digits, so 125 is stored as 25;
    // tm_mon counts from 0, hence the + 1.
    std::string image = BuildDbf(columns, rows, local.tm_year, local.tm_mon + 1, local.tm_mday);
    std::string why;
    int rc = WriteDbfFile(path, image, &why);
    if (rc < 0)
    {
        ReportDbfFailure(parent, path, rc);
        return rc;
    }
    return 1;
}

void ReportDbfFailure(CWnd* owner, const char* path, int rc)
{
    char text[400];
    if (rc == -1)
        snprintf(text, sizeof text, "创建文件(%s)失败!", path ? path : "");
    else if (rc == -2)
        snprintf(text, sizeof text, "写入文件(%s)失败!", path ? path : "");
    else
        return;
    MessageBox(owner ? owner->GetSafeHwnd() : NULL, text, "保存文件", MB_OK | MB_ICONERROR);
}
