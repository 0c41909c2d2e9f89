// The responsiveness of the UI thread: how long it goes between two
// messages it takes from its queue (GetMessage, or PeekMessage with
// PM_REMOVE), seen through a WH_GETMESSAGE hook. While it runs a heartbeat
// (a thread timer) keeps a message due every few milliseconds, so an idle
// thread takes one about that often and a longer gap is time the thread
// spent on other work (a handler, a paint, a nested wait) before it looked
// at its queue again. The whole-program benchmark reads the gaps through
// the automation channel.
#pragma once

#include <vector>

#include "platform/core/Export.h"
#include "platform/ui/UiTypes.h"

class PLATFORM_API CMessageGapMeter
{
public:
    // At most this many gaps are kept between two Take calls; later ones
    // are counted in Dropped only.
    static constexpr size_t kMaxGaps = 1000000;

    // Starts measuring on the calling thread (the UI thread) with a
    // heartbeat every heartbeatMs (10 at the least, as for every timer);
    // a meter already running starts again with no gaps. FALSE when the
    // hook or the timer cannot be had.
    static BOOL Start(UINT heartbeatMs);
    // Removes the hook and the heartbeat; the gaps kept stay for Take.
    static void Stop();
    static BOOL IsRunning();
    // The gaps since Start or the last Take, in microseconds, oldest first;
    // forgets them.
    static std::vector<LONGLONG> Take();
    // Gaps left out since Start for want of room.
    static size_t Dropped();
};
