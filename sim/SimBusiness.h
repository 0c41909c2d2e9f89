// Shared pieces of the exchange's business functions: the customer check
// every account request passes, paging of long lists and the choice of a
// compressed or compact answer.
#pragma once

#include <vector>

#include "sim/SimExchange.h"
#include "sim/SimServer.h"

namespace sim
{
// The customer of a request (tag 605), checked: the password of tag 598 in
// the transport form of tag 781 when the request carries one, else a login
// of that customer on this link. Null after putting the refusal into the
// reply. Call with the exchange's lock held.
SimExchange::Customer* Authorize(Session& s, const Request& r, SimExchange& ex, Reply& reply);

// Sends the rows from the position of tag 763 (a row number; empty is the
// first row) at most tag 9110 of them (default 200); each row carries the
// position of the row after it in 763. A position that is not a number is
// refused.
// The station text of a request: the fourth '|'-separated sub-field of
// item 8 (empty when there is none).
std::string StationOf(const Request& r);

void SendPage(const Request& r, std::vector<Items> rows, Reply& reply);
// Puts the rows into the reply, compressed when the whole answer inflates
// within the client's limit, otherwise as a compact answer when every row
// has the same tags.
void SendLong(std::vector<Items> rows, Reply& reply);
// A number field of the request into value (left as it is when the field
// is absent or empty); false when present but not a number (the reply then
// holds the refusal).
bool ReadNumber(const Request& r, int tag, double& value, const char* what, Reply& reply);

// The same for a whole number.
bool ReadInteger(const Request& r, int tag, long long& value, const char* what, Reply& reply);
// The value of the last item of a tag (a request may carry 781 twice).
std::string LastValue(const Request& r, int tag);

void RegisterLoginFunctions(SimServer& server, SimExchange& ex);
void RegisterOrderFunctions(SimServer& server, SimExchange& ex);
void RegisterQueryFunctions(SimServer& server, SimExchange& ex);
void RegisterMarketFunctions(SimServer& server, SimExchange& ex);
void RegisterAccountFunctions(SimServer& server, SimExchange& ex);
} // namespace sim
