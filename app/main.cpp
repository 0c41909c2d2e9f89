// The program's entry: the one application object and the framework's run.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/TradeApp.h"
#include "platform/ui/AutomationChannel.h"
#include "session/PageFactory.h"

CTradeApp theApp;

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // Blocks of 128 KB or more (paint bitmaps, the storage of a whole
    // answer's records) stay mapped blocks of their own that go back to the
    // system when freed. By default the heap raises that bound to the size
    // of the first such block freed (a window's bitmap of some megabytes),
    // and later large blocks then leave holes in the heap that its small
    // blocks keep resident.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
#ifdef BRINDLE_WITH_PAGES
    RegisterProgramPages();
#endif
    CAutomationChannel::EnableFromEnvironment();
    return AfxWinMain(argc, argv);
}
