// The order ticket: the 64-byte record by which any window hands a product,
// price and quantity to the order entry panel with WM_COPYDATA (dwData 64).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ui/Afx.h"

// Little-endian, the layout of the 32-bit original whatever the pointer
// size.
struct tagORDERTICKETINFO
{
    int32_t nSize;       // 64
    char szExchange[8];  // at most 7 characters, zero-filled
    char szCode[8];      // product code, at most 7 characters
    char szAccount[16];  // product account, at most 15 characters
    int32_t nCategory;   // trade category (tag 683)
    int32_t nQuantity;   // below 0 leaves the panel's quantity unchanged
    int32_t nReserved;   // 0
    double dPrice;       // above 0 is used
    int32_t nAgreement;  // agreement number
    int32_t nFocus;      // 1 code, 2 price, 3 quantity, 4 agreement confirmation
};
static_assert(sizeof(tagORDERTICKETINFO) == 64, "order ticket layout");
static_assert(offsetof(tagORDERTICKETINFO, szExchange) == 4, "order ticket layout");
static_assert(offsetof(tagORDERTICKETINFO, szCode) == 12, "order ticket layout");
static_assert(offsetof(tagORDERTICKETINFO, szAccount) == 20, "order ticket layout");
static_assert(offsetof(tagORDERTICKETINFO, nCategory) == 36, "order ticket layout");
static_assert(offsetof(tagORDERTICKETINFO, nQuantity) == 40, "order ticket layout");
static_assert(offsetof(tagORDERTICKETINFO, dPrice) == 48, "order ticket layout");
static_assert(offsetof(tagORDERTICKETINFO, nAgreement) == 56, "order ticket layout");
static_assert(offsetof(tagORDERTICKETINFO, nFocus) == 60, "order ticket layout");

// WM_COPYDATA's dwData and cbData of an order ticket.
constexpr ULONG_PTR ORDERTICKET_COPYDATA = 64;
enum
{
    TICKETFOCUS_CODE = 1,
    TICKETFOCUS_PRICE = 2,
    TICKETFOCUS_QUANTITY = 3,
    TICKETFOCUS_AGREEMENT = 4,
};

// Builds the ticket (a null text leaves its field zero; longer texts are
// cut so that each field keeps its terminator) and sends it synchronously
// with WM_COPYDATA (wParam as given); the receiver's result, 0 for no
// window.
LRESULT SendOrderTicket(HWND target, WPARAM wParam, const char* exchange, const char* code,
                        const char* account, int category, int quantity, double price, int focus,
                        int agreement);
// The ticket a WM_COPYDATA carries: TRUE (ticket filled, every text
// terminated) only when dwData and cbData are both 64 and the size field
// says 64.
BOOL ReadOrderTicket(const COPYDATASTRUCT* data, tagORDERTICKETINFO* ticket);
