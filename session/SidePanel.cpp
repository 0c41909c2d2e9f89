/*
 * Keeps a map from panel kind to creation function.
 */
#include "session/SidePanel.h"

#include <map>

namespace
{
std::map<int, SIDEPANELCREATEPROC>& Factories()
{
    // Built on the first call, so registration works even during another file's static
    // initialisation.
    static std::map<int, SIDEPANELCREATEPROC> factories;
    return factories;
}
} // namespace

void RegisterSidePanelFactory(int kind, SIDEPANELCREATEPROC create)
{
    if (create)
        Factories()[kind] = create;
    else
        Factories().erase(kind);
}

SIDEPANELCREATEPROC FindSidePanelFactory(int kind)
{
    auto it = Factories().find(kind);
    return it == Factories().end() ? nullptr : it->second;
}
