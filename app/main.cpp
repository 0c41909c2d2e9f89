// The program's entry: the one application object and the framework's run.
#include "app/TradeApp.h"
#include "platform/ui/AutomationChannel.h"
#include "session/PageFactory.h"

CTradeApp theApp;

int main(int argc, char** argv)
{
#ifdef BRINDLE_WITH_PAGES
    RegisterProgramPages();
#endif
    CAutomationChannel::EnableFromEnvironment();
    return AfxWinMain(argc, argv);
}
