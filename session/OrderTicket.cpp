/*
 * Moves an order ticket between windows as one flat 64-byte block. The sender fills a zeroed
 * ticket and passes its address in a COPYDATASTRUCT. The receiver checks the envelope, copies the
 * bytes, checks the size field and terminates the texts again, so it does not rely on the sender
 * having done so.
 */
#include "session/OrderTicket.h"

#include <cstring>

namespace
{
// Copies at most size - 1 bytes, cut before a double-byte character that
// would not fit, so the field keeps its terminator and no half character.
void CopyField(char* field, size_t size, const char* text)
{
    if (!text)
        return;
    size_t n = 0;
    while (text[n] && n < size - 1)
    {
        bool lead = (unsigned char)text[n] >= 0x81 && (unsigned char)text[n] <= 0xFE;
        if (lead)
        {
            // With size 8 and six bytes copied, a double-byte character would need 6 + 2 = 8
            // bytes, more than the 7 available, so the copy ends at six.
            if (n + 2 > size - 1 || !text[n + 1])
                break;
            n += 2;
        }
        else
            ++n;
    }
    memcpy(field, text, n);
}

void Terminate(char* field, size_t size)
{
    field[size - 1] = 0;
}
} // namespace

LRESULT SendOrderTicket(HWND target, WPARAM wParam, const char* exchange, const char* code,
                        const char* account, int category, int quantity, double price, int focus,
                        int agreement)
{
    tagORDERTICKETINFO ticket;
    // Supplies the terminators that CopyField does not write, and leaves nReserved at 0.
    memset(&ticket, 0, sizeof ticket);
    ticket.nSize = (int32_t)sizeof ticket;
    CopyField(ticket.szExchange, sizeof ticket.szExchange, exchange);
    CopyField(ticket.szCode, sizeof ticket.szCode, code);
    CopyField(ticket.szAccount, sizeof ticket.szAccount, account);
    ticket.nCategory = category;
    ticket.nQuantity = quantity;
    ticket.dPrice = price;
    ticket.nAgreement = agreement;
    ticket.nFocus = focus;
    if (!target)
        return 0;
    COPYDATASTRUCT data;
    data.dwData = ORDERTICKET_COPYDATA;
    data.cbData = (DWORD)sizeof ticket;
    // Points at a local, which is enough because SendMessage returns only after the receiver has
    // handled the message.
    data.lpData = &ticket;
    return SendMessage(target, WM_COPYDATA, wParam, (LPARAM)&data);
}

BOOL ReadOrderTicket(const COPYDATASTRUCT* data, tagORDERTICKETINFO* ticket)
{
    if (!data || !ticket || data->dwData != ORDERTICKET_COPYDATA ||
        data->cbData != ORDERTICKET_COPYDATA || !data->lpData)
        return FALSE;
    // Worked on as a copy, so the caller's ticket stays untouched when the size field is wrong.
    tagORDERTICKETINFO copy;
    memcpy(&copy, data->lpData, sizeof copy);
    if (copy.nSize != (int32_t)sizeof copy)
        return FALSE;
    Terminate(copy.szExchange, sizeof copy.szExchange);
    Terminate(copy.szCode, sizeof copy.szCode);
    Terminate(copy.szAccount, sizeof copy.szAccount);
    *ticket = copy;
    return TRUE;
}
