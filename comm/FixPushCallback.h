// The push callback of a subscription: (connection, push id, flag), flag 0 a
// data push, 1 ended by the server, 2 established again after a reconnection
// or an automatic renewal.
#pragma once

#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CStdFixComm;
typedef void (*FIXPUSHCALLBACK)(CStdFixComm* comm, LONG pushId, LONG flag);
} // namespace OrloComm
