/*
 * Each function creates a request on g_pSession, fills it, waits for the reply and reduces the
 * rows to one number. A field that cannot be set skips the sending instead of returning early, so
 * the request is released on that path too. Callers cannot tell a failure from a genuine 0.
 */
#include "pages/OrderQueries.h"

#include "session/Accounts.h"
#include "session/FixRequest.h"
#include "session/TradeFixComm.h"

LONG QueryMaxOrderQuantity(const char* customer, const char* exchange, const char* code,
                           const char* account, const char* fundAccount, int category, double price,
                           int orderType)
{
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(206121);
    SetRequestAccount(r, customer);
    BOOL items = r->SetString(599, exchange) && r->SetString(2007, code) && r->SetString(2012, account) &&
                 r->SetString(716, fundAccount) && r->SetLong(683, category) && r->SetDouble(682, price) &&
                 r->SetLong(1013, orderType);
    double most = 0;
    if (items)
    {
        r->SendAndWait();
        if (r->NextRow())
            most = r->GetDouble(684);
    }
    CFixRequest::Release(r);
    // The reply is clamped as a double because converting an out-of-range value to LONG is
    // undefined; 3000000000 becomes 2147483647.
    if (most > 2147483647.0)
        most = 2147483647.0;
    // Written as a negated comparison so that NaN, which fails every ordering test, also becomes
    // 0.
    if (!(most > -2147483648.0))
        most = 0;
    return (LONG)most;
}

double QueryYield(const char* code, double price)
{
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(206122);
    double yield = 0;
    if (r->SetString(2007, code) && r->SetDouble(682, price))
    {
        r->SendAndWait();
        if (r->NextRow() && r->GetLong(507) > 0)
            yield = r->GetDouble(973);
    }
    CFixRequest::Release(r);
    return yield;
}

LONG QueryProductHolding(const char* customer, const char* code)
{
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(306002);
    SetRequestAccount(r, customer);
    LONG holding = 0;
    if (r->SetString(2007, code) && r->SetLong(988, 0))
    {
        r->SendAndWait();
        // Rows with a negative 507 are left out of the sum; rows of 300 and 200 give 500.
        while (r->NextRow())
            if (r->GetLong(507) >= 0)
                holding += r->GetLong(757);
    }
    CFixRequest::Release(r);
    return holding;
}

double QueryOtherMakersPrice(const char* customer, const char* code, int side)
{
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(306202);
    SetRequestAccount(r, customer);
    double price = 0;
    BOOL items = r->SetString(2007, code) && r->SetLong(2005, side) && r->SetLong(9020, 1);
    if (items && side == 1)
        items = r->SetLong(9109, 1);
    if (items)
    {
        r->SendAndWait();
        while (r->NextRow())
            if (r->GetLong(1013) == 2)
            {
                // The first row of kind 2 in reply order decides; later rows aren't compared.
                price = r->GetDouble(682);
                break;
            }
    }
    CFixRequest::Release(r);
    return price;
}
