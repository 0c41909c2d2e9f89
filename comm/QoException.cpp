/*
 * Finds the text for a system error number. The lookup is passed in as a function, which keeps the
 * fallback apart from FormatMessage.
 */
#include "comm/QoException.h"

#include "comm/SystemErrorText.h"
#include "platform/core/Sync.h"
#include "platform/core/SystemError.h"

namespace OrloComm
{
namespace
{
bool SystemLookup(DWORD code, std::string& text)
{
    char buffer[512];
    // With no arguments passed, inserts such as %1 must stay as they stand in the text.
    DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                            code, 0, buffer, 511, nullptr);
    if (n == 0)
        return false;
    text.assign(buffer, n);
    return true;
}
} // namespace

// A lookup that returns false must leave its reason in GetLastError, which is read straight
// afterwards.
std::string GetSystemErrorText(DWORD code, ErrorTextLookup lookup)
{
    std::string text;
    if (lookup(code, text))
        return text;
    // The number has no text: take the text of the lookup's own error.
    DWORD own = GetLastError();
    if (lookup(own, text))
        return text;
    return std::string();
}

std::string GetSystemErrorText(DWORD code)
{
    return GetSystemErrorText(code, SystemLookup);
}
} // namespace OrloComm
