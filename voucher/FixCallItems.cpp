// The item enumeration of a request's answer record, which only the voucher
// library's copy of the request code has.
#include <cstring>

#include "comm/FixCall.h"
#include "comm/FixPacket.h"
#include "platform/core/NumParse.h"

namespace OrloComm
{
BOOL CFixCall::GetAllItems(CArray<LONG, LONG>& tags, CStringArray& values, int record)
{
    CIOBuffer* held;
    int length;
    const char* body = RecordBody(record < 0 ? -1 : record, &length, &held);
    if (!body)
        return FALSE;
    char tag[FIX_TAG_BUFFER];
    for (int k = 0;; ++k)
    {
        int valueLength = 0;
        const char* value = NextFixItem(body, length, k, tag, &valueLength);
        if (!value)
            return TRUE;
        tags.Add(DecimalAtol(tag));
        // Copied as a zero-terminated text: a raw value ends at its first
        // zero byte.
        values.Add(CString(value, (int)strnlen(value, (size_t)valueLength)));
    }
}
} // namespace OrloComm
