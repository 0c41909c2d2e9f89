// The logged-in accounts, the customer's product accounts and funds, and the
// current account whose customer number and stored password every request
// for the customer carries.
#pragma once

#include "platform/core/CString.h"
#include "records/FixRecord.h"

class CFixRequest;
namespace OrloComm
{
class CStdFixComm;
}

// Logged-in accounts, one row per customer number (605 KHH, the row key):
// 608 KHLB, 613 KHXM, 697 YYB, 610 KHQZ, 711 ZJBH, 598 JYMM (trading password
// in its transport form, never shown or logged), 714 ZJMM, 1989 MMTB, 550 DZ,
// 702 YZBM, 836 SFDM, 835 CITY, 1015 SEC, 1779 MOBILE, 739 FLAG (load bits,
// below), 1600 TOKEN, 763 BROWINDEX.
extern CFixRecord g_recAccounts;
// Product accounts of all loaded customers (function 306001), 605 the owner.
extern CFixRecord g_recProductAccounts;
// Funds of all loaded customers (function 303002), one row per (605, 716
// fund account, 511 currency).
extern CFixRecord g_recFunds;
// Row of the current account in g_recAccounts; 0 at start.
extern volatile LONG g_nCurrentAccount;

// FLAG (739) bits of an account row; they only grow.
enum
{
    ACCOUNT_RECORD_LOADED = 1,   // customer record (302001) loaded
    ACCOUNT_LOGIN_CHECKED = 2,   // login check (190101) done
    ACCOUNT_PRODUCTS_LOADED = 4, // product accounts loaded
    ACCOUNT_FUNDS_LOADED = 8,    // funds loaded
};

// The column tables, for pages that lay out tables of the same shape.
extern const tagFIXHEADERINFO g_hdrAccounts[];
extern const tagFIXHEADERINFO g_hdrProductAccounts[];
extern const tagFIXHEADERINFO g_hdrFunds[];

// Row of g_recAccounts whose 605 equals the number, or -1.
int FindAccountRow(const char* customerNo);
// Puts 605 = customerNo on the request; when the number has a row, also 598
// = its stored trading password and 781 = 0. Returns whether the row
// exists (without one only 605 is sent).
BOOL SetRequestAccount(CFixRequest* request, const char* customerNo);
// Finds or appends the row of customerNo (creating the table when it has no
// rows), sets 608 = category and each non-null text into 697, 613, 598 and
// 714. Returns the row.
int AddAccount(int category, const char* customerNo, const char* branch, const char* name,
               const char* tradePassword, const char* fundPassword);
// Makes the row current and posts WM_TRADE_COMMAND (4, row) to the main
// window; a row outside 0..count-1 changes nothing.
void SelectCurrentAccount(int row);
// 605 of the current account row.
CString GetCurrentCustomerNo();
// Deletes every row whose field tag equals text exactly.
void DeleteRowsWhere(CFixRecord* table, UINT tag, const char* text);
// Replaces the customer's rows of g_recProductAccounts with the answer of
// 306001 (rows with 507 < 0 or account state 710 != 0 left out).
void LoadProductAccounts(OrloComm::CStdFixComm* comm, const char* customerNo);
// Merges the answer of 303002 (988 = 1) into g_recFunds by (605, 716, 511);
// rows the answer no longer holds stay.
void LoadFunds(OrloComm::CStdFixComm* comm, const char* customerNo);
// The login check (190101) of an account row with its stored trading
// password, on the connection's current link: 507 of the answer (above 0:
// accepted, and with keepFields the branch, category and the other login
// fields of the answer are kept in the row); 0 without an answer row. The error text is
// the server's or the library's; unanswered tells a link that broke while
// the request waited or a wait that gave up (either says nothing about the
// password).
LONG RunLoginCheck(OrloComm::CStdFixComm* comm, int row, CString* error = nullptr, BOOL* unanswered = nullptr,
                   BOOL keepFields = TRUE);
// Runs the load steps the row's FLAG lacks (login check and customer
// record, then product accounts and funds); returns the new FLAG.
LONG LoadAccountDetails(OrloComm::CStdFixComm* comm, int row);
