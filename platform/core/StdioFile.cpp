/*
 * Implements byte access over a file handle and, on top of it, text lines with line end
 * conversion. CStdioFile reads chunks of up to 4096 bytes into m_ahead, from which both Read and
 * ReadString take their data, while writes go straight to the handle. A null m_hFile means that no
 * file is open.
 */
#include "platform/core/StdioFile.h"

#include <cstring>

#include "platform/core/File.h"
#include "platform/core/Sync.h"

CFile::~CFile()
{
    if (m_hFile)
        CloseHandle(m_hFile);
}

BOOL CFile::Open(LPCSTR name, UINT flags, void*)
{
    // Close is virtual, so reopening a CStdioFile also drops the read-ahead and end-of-file mark
    // of the previous file.
    Close();
    // If both access bits are set, modeReadWrite wins. The share flags aren't looked at; sharing
    // is the same for each open.
    DWORD access = (flags & modeReadWrite) ? (GENERIC_READ | GENERIC_WRITE)
                   : (flags & modeWrite)   ? GENERIC_WRITE
                                           : GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    if (flags & modeCreate)
        disposition = (flags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    HANDLE h = CreateFile(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    // INVALID_HANDLE_VALUE isn't null, so storing it would make the other methods take the file
    // for open.
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hFile = h;
    m_text = (flags & typeText) != 0;
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count)
{
    DWORD got = 0;
    if (!m_hFile || !ReadFile(m_hFile, buffer, count, &got, nullptr))
        return 0;
    return got;
}

BOOL CFile::Write(const void* buffer, UINT count)
{
    DWORD put = 0;
    if (!m_hFile)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return WriteFile(m_hFile, buffer, count, &put, nullptr) && put == count;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    if (!m_hFile)
        return 0;
    // The offset travels in two halves: 0x100000010 gives high 1 and low 0x10. SetFilePointer puts
    // the upper half of the new position back in high.
    LONG high = (LONG)(offset >> 32);
    DWORD low = SetFilePointer(m_hFile, (LONG)(DWORD)offset, &high, from);
    return ((ULONGLONG)(DWORD)high << 32) | low;
}

ULONGLONG CFile::GetLength() const
{
    if (!m_hFile)
        return 0;
    DWORD high = 0;
    DWORD low = GetFileSize(m_hFile, &high);
    return ((ULONGLONG)high << 32) | low;
}

BOOL CFile::Flush()
{
    return m_hFile ? FlushFileBuffers(m_hFile) : FALSE;
}

void CFile::Close()
{
    if (m_hFile)
        CloseHandle(m_hFile);
    m_hFile = nullptr;
}

BOOL CStdioFile::Write(const void* buffer, UINT count)
{
    if (!m_text)
        return CFile::Write(buffer, count);
    // Writing "a\nb" sends the 4 bytes "a\r\nb"; success is judged on that longer count.
    const char* p = static_cast<const char*>(buffer);
    std::string out;
    out.reserve(count + count / 16);
    for (UINT i = 0; i < count; ++i)
    {
        if (p[i] == '\n')
            out += '\r';
        out += p[i];
    }
    return CFile::Write(out.data(), (UINT)out.size());
}

BOOL CStdioFile::WriteString(LPCSTR text)
{
    if (!text)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Write(text, (UINT)strlen(text));
}

UINT CStdioFile::Read(void* buffer, UINT count)
{
    // Bytes already read ahead for ReadString come first.
    UINT n = 0;
    char* out = static_cast<char*>(buffer);
    while (n < count)
    {
        if (m_ahead.empty())
        {
            char chunk[4096];
            UINT got = CFile::Read(chunk, sizeof chunk);
            if (got == 0)
                break;
            m_ahead.assign(chunk, got);
        }
        size_t i = 0;
        while (i < m_ahead.size() && n < count)
        {
            if (m_text && m_ahead[i] == '\r' && i + 1 < m_ahead.size() && m_ahead[i + 1] == '\n')
            {
                ++i;
                continue;
            }
            out[n++] = m_ahead[i++];
        }
        m_ahead.erase(0, i);
    }
    return n;
}

BOOL CStdioFile::ReadString(CString& line)
{
    std::string text;
    bool any = false;
    for (;;)
    {
        if (m_ahead.empty() && !m_eof)
        {
            char chunk[4096];
            UINT got = CFile::Read(chunk, sizeof chunk);
            if (got == 0)
                m_eof = true;
            else
                m_ahead.assign(chunk, got);
        }
        if (m_ahead.empty())
            break;
        // Tells an empty line from the end of the file: "a\n\n" gives "a", then an empty line with
        // TRUE, then FALSE.
        any = true;
        size_t nl = m_ahead.find('\n');
        if (nl == std::string::npos)
        {
            text += m_ahead;
            m_ahead.clear();
            continue;
        }
        text.append(m_ahead, 0, nl);
        m_ahead.erase(0, nl + 1);
        // Tested on the joined text rather than the chunk, so a "\r" that ended the previous chunk
        // is still found.
        if (m_text && !text.empty() && text.back() == '\r')
            text.pop_back();
        line = CString(text);
        return TRUE;
    }
    if (m_text && !text.empty() && text.back() == '\r')
        text.pop_back();
    line = CString(text);
    return any ? TRUE : FALSE;
}

void CStdioFile::Close()
{
    m_ahead.clear();
    m_eof = false;
    CFile::Close();
}
