// The page classes of the program, registered with the main window's page
// factory under their page ids.
#include "pages/QuoteTablePanel.h"
#include "pages/TodayOrderPage.h"
#include "session/PageFactory.h"

namespace
{
template <class Page>
CWnd* CreateListPage(int, CWnd* parent)
{
    Page* page = new Page;
    if (!page->Create(parent))
    {
        delete page;
        return nullptr;
    }
    return page;
}
CQuoteArea* CreateQuoteTablePanel(CWnd* parent)
{
    CQuoteTablePanel* panel = new CQuoteTablePanel;
    if (!panel->Create(parent))
    {
        delete panel;
        return nullptr;
    }
    return panel;
}
} // namespace

void RegisterProgramPages()
{
    RegisterPageFactory(1, &CreateListPage<CTodayOrderPage>);
    RegisterQuoteAreaFactory(&CreateQuoteTablePanel);
}
