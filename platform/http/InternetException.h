// CException and CInternetException: the framework's exception objects,
// thrown by pointer; the catcher calls Delete().
#pragma once

#include "platform/core/CString.h"
#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

class PLATFORM_API CException
{
public:
    CException() = default;
    virtual ~CException() = default;
    // Frees the exception (the framework's exceptions are made with new).
    void Delete() { delete this; }
    // The text of the error (GBK) into buf; FALSE when there is none.
    virtual BOOL GetErrorMessage(LPSTR buf, UINT max, UINT* helpContext = nullptr) const;
};

class PLATFORM_API CInternetException : public CException
{
public:
    explicit CInternetException(DWORD error, DWORD_PTR context = 0) : m_dwError(error), m_dwContext(context) {}
    BOOL GetErrorMessage(LPSTR buf, UINT max, UINT* helpContext = nullptr) const override;
    DWORD m_dwError;
    DWORD_PTR m_dwContext;
};

// Throws a new CInternetException for the error.
[[noreturn]] PLATFORM_API void AfxThrowInternetException(DWORD_PTR context, DWORD error);
