// The exceptions of the communication library, thrown and caught by value:
// a where-text naming class and operation ("CIOBuffer::AddData") and an
// English message; CWin32Exception adds the system error number and takes
// the system's text for it as its message.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CQoException
{
public:
    CQoException(const std::string& where, const std::string& message)
        : m_where(where), m_message(message)
    {
    }
    CQoException(const CQoException&) = default;
    CQoException& operator=(const CQoException&) = default;
    virtual ~CQoException() = default;

    virtual std::string GetWhere() const { return m_where; }
    virtual std::string GetMessageText() const { return m_message; }

protected:
    std::string m_where;
    std::string m_message;
};

// The system's message text for an error number (FormatMessage from the
// system, language 0, at most 511 characters, line end included). A number
// without a text gives the text of the error that the lookup itself
// reported; when that lookup fails as well, the text is empty.
std::string GetSystemErrorText(DWORD code);

class CWin32Exception : public CQoException
{
public:
    CWin32Exception(const std::string& where, DWORD error)
        : CQoException(where, GetSystemErrorText(error)), m_error(error)
    {
    }
    CWin32Exception(const CWin32Exception&) = default;
    CWin32Exception& operator=(const CWin32Exception&) = default;

    DWORD GetError() const { return m_error; }

private:
    DWORD m_error;
};
} // namespace OrloComm
