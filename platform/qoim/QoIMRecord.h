// What the messaging stand-in recorded: the calls made, newest last (at
// most the last 64). The password is never kept: only whether one came.
#pragma once

#include <string>
#include <vector>

#include "platform/qoim/QoIMCallInterface.h"

struct QoIMCall
{
    std::string function; // "QoIMStart" or "QoIMExit"
    std::string customer;
    bool passwordGiven = false;
    int mode = 0;
    std::string peer;     // empty for none
    bool hasPeer = false;
};

QOIM_API std::vector<QoIMCall> QoIMRecordedCalls();
QOIM_API void QoIMClearRecord();
// The text each call writes to the standard error stream.
QOIM_API const char* QoIMNotInstalledText();
