// The framework's file classes over the layer's file handles: CFile (bytes)
// and CStdioFile (lines; in text mode "\n" is written as "\r\n" and "\r\n"
// read back as "\n", as the original run-time's text mode does).
//
// Unlike the framework, nothing throws: Open returns FALSE and the write
// calls return FALSE (the framework's would throw a file exception), so a
// caller can report a full disk instead of claiming success.
#pragma once

#include <string>

#include "platform/core/CString.h"
#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

class PLATFORM_API CFile
{
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT
    {
        begin = 0,
        current = 1,
        end = 2,
    };

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // modeCreate creates or empties the file (with modeNoTruncate it keeps
    // an existing one); without it the file must exist. FALSE with the
    // error set (GetLastError) when it cannot be opened; the object then
    // holds no file. error is accepted and left alone.
    virtual BOOL Open(LPCSTR name, UINT flags, void* error = nullptr);
    virtual UINT Read(void* buffer, UINT count);
    virtual BOOL Write(const void* buffer, UINT count);
    ULONGLONG Seek(LONGLONG offset, UINT from);
    ULONGLONG GetLength() const;
    BOOL Flush();
    virtual void Close();
    bool IsOpen() const { return m_hFile != nullptr; }

    HANDLE m_hFile = nullptr;

protected:
    bool m_text = false;
};

class PLATFORM_API CStdioFile : public CFile
{
public:
    CStdioFile() = default;
    // Writes the text (in text mode each "\n" as "\r\n").
    BOOL WriteString(LPCSTR text);
    // The next line without its line end; FALSE at the end of the file with
    // nothing read. In text mode a "\r" before the "\n" is dropped.
    BOOL ReadString(CString& line);
    BOOL Write(const void* buffer, UINT count) override;
    UINT Read(void* buffer, UINT count) override;
    void Close() override;

private:
    // Bytes read ahead of the caller (lines are cut from this).
    std::string m_ahead;
    bool m_eof = false;
};
