// The Qt form of a GDI region, for the window manager (window regions).
#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/GdiInternal.h"

QRegion GdiQRegion(HRGN rgn)
{
    std::lock_guard<std::recursive_mutex> g(gdi::Lock());
    auto* r = static_cast<gdi::Region*>(gdi::Find(rgn, gdi::kRegion));
    return r ? r->rgn : QRegion();
}
