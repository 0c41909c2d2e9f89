// The small queries of the order panel: the maximum quantity the server
// allows, the yield at a price, the customer's holding of a product and
// the other market makers' best price. Each is one synchronous request on
// the program's connection; a failure gives 0.
#pragma once

#include "platform/core/WinTypes.h"

// Maximum order quantity (206121, 684 of the first row), capped at
// 2147483647; 0 on failure.
LONG QueryMaxOrderQuantity(const char* customer, const char* exchange, const char* code,
                           const char* account, const char* fundAccount, int category, double price,
                           int orderType);
// Yield of the product at the price (206122, 973 of the first row when its
// 507 is above 0); 0 otherwise. Carries no customer fields.
double QueryYield(const char* code, double price);
// The customer's holding of the product: the sum of 757 over the rows of
// 306002 (988 = 0); 0 when the query fails.
LONG QueryProductHolding(const char* customer, const char* code);
// The price (682) of the first open order of kind 2 (1013) of the other
// market makers on a side (306202 with 2005 = side, 9020 1, and 9109 1 for
// the sell side's query); 0 when there is none.
double QueryOtherMakersPrice(const char* customer, const char* code, int side);
