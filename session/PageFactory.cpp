/*
 * Stores creation functions for the main window: a map by page id, and one pointer each for the
 * quote area and the funds bar. Registering overwrites the earlier value, and the Find functions
 * return null where nothing is registered.
 */
#include "session/PageFactory.h"

#include <map>

namespace
{
// A local static, built on first use, so registration works even during static initialisation.
std::map<int, PAGECREATEPROC>& Factories()
{
    static std::map<int, PAGECREATEPROC> factories;
    return factories;
}
} // namespace

void RegisterPageFactory(int pageId, PAGECREATEPROC create)
{
    if (create)
        Factories()[pageId] = create;
    else
        Factories().erase(pageId);
}

PAGECREATEPROC FindPageFactory(int pageId)
{
    // find, unlike [], adds no empty entry for an unknown id.
    auto it = Factories().find(pageId);
    return it == Factories().end() ? nullptr : it->second;
}

namespace
{
QUOTEAREACREATEPROC g_pfnQuoteArea = nullptr;
}

void RegisterQuoteAreaFactory(QUOTEAREACREATEPROC create)
{
    g_pfnQuoteArea = create;
}

QUOTEAREACREATEPROC FindQuoteAreaFactory()
{
    return g_pfnQuoteArea;
}

namespace
{
FUNDSBARCREATEPROC g_pfnFundsBar = nullptr;
}

void RegisterFundsBarFactory(FUNDSBARCREATEPROC create)
{
    g_pfnFundsBar = create;
}

FUNDSBARCREATEPROC FindFundsBarFactory()
{
    return g_pfnFundsBar;
}
