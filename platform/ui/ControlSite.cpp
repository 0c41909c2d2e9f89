// The control container: the control classes the layer hosts, the
// controls of live windows, and the event sink maps.
#include "platform/ui/ControlSite.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ui/UiInternal.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/res/Resources.h"

namespace
{
// Hosts a control in a window of its own: a factory found by class id makes the object, which then
// stays in a table keyed by window handle until WM_NCDESTROY. Factories and live controls sit in
// one registry behind one mutex, held just for table access. Events travel the other way, from the
// control's window through the sink maps of its wrapper object, then of its parent.
struct Registry
{
    std::mutex lock;
    std::vector<std::pair<CLSID, AfxControlFactory>> factories;
    std::unordered_map<HWND, IUnknown*> controls; // one reference each
};

Registry& R()
{
    // Allocated once and never deleted, so windows torn down during static destruction still find
    // a live table and mutex.
    static auto* r = new Registry;
    return *r;
}

// The control of a window goes with the window.
class ControlWnd
{
public:
    static void Forget(HWND h)
    {
        IUnknown* unk = nullptr;
        {
            std::lock_guard<std::mutex> g(R().lock);
            auto it = R().controls.find(h);
            if (it == R().controls.end())
                return;
            // The reference moves out of the table under the lock but is released after it.
            // Release may run the control's destructor, and a call from there back into the
            // registry would deadlock on the non-recursive mutex.
            unk = it->second;
            R().controls.erase(it);
        }
        unk->Release();
    }
};

LRESULT CALLBACK ControlWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    // WM_NCDESTROY is the last message a window gets; dropping the entry here keeps a reused
    // handle from finding the old control.
    if (msg == WM_NCDESTROY)
        ControlWnd::Forget(h);
    return DefWindowProc(h, msg, wp, lp);
}

const char* ControlClass()
{
    static const char* name = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = ControlWndProc;
        wc.lpszClassName = "AfxControlSite";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClass(&wc);
        return "AfxControlSite";
    }();
    return name;
}

// The first entry of the target's map chain, most derived class first,
// that takes the event: reflected entries (the control's own window) or
// entries for the control id (its parent).
BOOL FireThroughMaps(CCmdTarget* target, DISPID id, DISPPARAMS* params, BOOL reflect, UINT ctrlId)
{
    if (!target)
        return FALSE;
    // An entry whose invoke answers FALSE, as on mismatched arguments, does not end the search:
    // later entries and then the base maps are still tried.
    for (const AFX_EVENTSINKMAP* map = target->GetEventSinkMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_EVENTSINKMAP_ENTRY* e = map->lpEntries; e && e->invoke; ++e)
            if (e->reflect == reflect && e->dispid == id && (reflect || e->ctrlId == ctrlId) &&
                e->invoke(target, params))
                return TRUE;
    return FALSE;
}
} // namespace

void AfxRegisterControl(REFCLSID clsid, AfxControlFactory factory)
{
    std::lock_guard<std::mutex> g(R().lock);
    for (auto& f : R().factories)
        if (IsEqualGUID(f.first, clsid)) {
            // Registering a class id again replaces its factory; windows that already have a
            // control keep it.
            f.second = factory;
            return;
        }
    R().factories.emplace_back(clsid, factory);
}

const AFX_EVENTSINKMAP* CCmdTarget::GetThisEventSinkMap()
{
    static const AFX_EVENTSINKMAP_ENTRY none[] = {{0, 0, FALSE, nullptr}};
    static const AFX_EVENTSINKMAP map = {nullptr, none};
    return &map;
}

const AFX_EVENTSINKMAP* CCmdTarget::GetEventSinkMap() const { return GetThisEventSinkMap(); }

BOOL CWnd::CreateControl(const GUID& clsid, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                         void*, BOOL, void*)
{
    AfxControlFactory factory = nullptr;
    {
        // The factory is copied out so that it runs without the lock and may itself use the
        // registry.
        std::lock_guard<std::mutex> g(R().lock);
        for (auto& f : R().factories)
            if (IsEqualGUID(f.first, clsid))
                factory = f.second;
    }
    if (!factory || !parent || !::IsWindow(parent->m_hWnd))
        return FALSE;
    if (!CreateEx(0, ControlClass(), windowName, style | WS_CHILD | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    IUnknown* unk = factory(this);
    if (!unk) {
        // No entry exists yet, so the WM_NCDESTROY this causes finds nothing to release.
        DestroyWindow();
        return FALSE;
    }
    std::lock_guard<std::mutex> g(R().lock);
    // The table takes over the factory's reference. Until this point GetControlUnknown answers
    // null, even inside the factory.
    R().controls[m_hWnd] = unk;
    return TRUE;
}

IUnknown* CWnd::GetControlUnknown() const
{
    std::lock_guard<std::mutex> g(R().lock);
    auto it = R().controls.find(m_hWnd);
    // No reference is added: a caller that keeps the pointer beyond the window's life must AddRef
    // it.
    return it == R().controls.end() ? nullptr : it->second;
}

BOOL AfxFireControlEvent(HWND control, DISPID id, DISPPARAMS* params)
{
    if (FireThroughMaps(CWnd::FromHandlePermanent(control), id, params, TRUE, 0))
        return TRUE;
    HWND parentWnd = ::GetParent(control);
    CWnd* parent = parentWnd ? CWnd::FromHandlePermanent(parentWnd) : nullptr;
    return FireThroughMaps(parent, id, params, FALSE, (UINT)::GetDlgCtrlID(control));
}
