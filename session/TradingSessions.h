// Trading sessions of a product at a time of day, their state texts, and
// the time conversions they need.
#pragma once

#include "platform/core/CString.h"

// Seconds of the day of a time text: a date in front (before a blank) and
// fractions (after '.') are dropped; "hh:mm:ss" (h 0..23, m and s 0..59,
// else 0) or an integer hhmmss.
int TimeTextToSeconds(const char* text);
// hh × 3600 + mm × 60 + ss of an integer hhmmss.
int HhmmssToSeconds(int hhmmss);
// The current local time minus g_nClockOffset, as seconds of the day.
int GetServerTimeOfDay();
// 9025 of the first product whose 2007 equals the code; -1 when no
// product has the code (so it matches no session set).
int GetProductSessionSet(const char* code);
// Row of g_recTradeSessions of the product's session set that holds time t
// (seconds; below 1: now); -1 before the first session or for an empty
// code, -2 between sessions, -3 after the last (also when the product's set
// has no sessions, as for an unknown code).
int GetTradingSession(const char* code, int t = 0);
// "定向转让" for a session row of type 16 with trading-object bit 0x8,
// else the CQ_JYSDLX text of its type; -1 "未开市", -2 "休市", -3 "已闭市";
// any other value "".
CString FormatSessionState(int row);
// Market-making row of the product in g_recCustomerLimits when its current
// session allows market making (1094 bit 0x2); -2 when the session is
// reserved to it (bit 0x4); -1 when not allowed, outside sessions or when
// the customer has no row.
int FindMarketMakingRow(const char* code);
