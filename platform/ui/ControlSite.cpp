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
struct Registry
{
    std::mutex lock;
    std::vector<std::pair<CLSID, AfxControlFactory>> factories;
    std::unordered_map<HWND, IUnknown*> controls; // one reference each
    std::map<std::type_index, const AFX_EVENTSINKMAP_ENTRY* (*)()> sinks;
};

Registry& R()
{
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
            unk = it->second;
            R().controls.erase(it);
        }
        unk->Release();
    }
};

LRESULT CALLBACK ControlWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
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

const AFX_EVENTSINKMAP_ENTRY* SinkOf(CCmdTarget* target)
{
    if (!target)
        return nullptr;
    std::lock_guard<std::mutex> g(R().lock);
    auto it = R().sinks.find(std::type_index(typeid(*target)));
    return it == R().sinks.end() ? nullptr : it->second();
}
} // namespace

void AfxRegisterControl(REFCLSID clsid, AfxControlFactory factory)
{
    std::lock_guard<std::mutex> g(R().lock);
    for (auto& f : R().factories)
        if (IsEqualGUID(f.first, clsid)) {
            f.second = factory;
            return;
        }
    R().factories.emplace_back(clsid, factory);
}

AfxEventSinkRegistrar::AfxEventSinkRegistrar(std::type_index type, const AFX_EVENTSINKMAP_ENTRY* (*entries)())
{
    std::lock_guard<std::mutex> g(R().lock);
    R().sinks[type] = entries;
}

BOOL CWnd::CreateControl(const GUID& clsid, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                         void*, BOOL, void*)
{
    AfxControlFactory factory = nullptr;
    {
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
        DestroyWindow();
        return FALSE;
    }
    std::lock_guard<std::mutex> g(R().lock);
    R().controls[m_hWnd] = unk;
    return TRUE;
}

IUnknown* CWnd::GetControlUnknown() const
{
    std::lock_guard<std::mutex> g(R().lock);
    auto it = R().controls.find(m_hWnd);
    return it == R().controls.end() ? nullptr : it->second;
}

BOOL AfxFireControlEvent(HWND control, DISPID id, DISPPARAMS* params)
{
    CWnd* self = CWnd::FromHandlePermanent(control);
    if (const AFX_EVENTSINKMAP_ENTRY* e = SinkOf(self))
        for (; e->invoke; ++e)
            if (e->reflect && e->dispid == id && e->invoke(self, params))
                return TRUE;
    HWND parentWnd = ::GetParent(control);
    CWnd* parent = parentWnd ? CWnd::FromHandlePermanent(parentWnd) : nullptr;
    UINT ctrlId = (UINT)::GetDlgCtrlID(control);
    if (const AFX_EVENTSINKMAP_ENTRY* e = SinkOf(parent))
        for (; e->invoke; ++e)
            if (!e->reflect && e->ctrlId == ctrlId && e->dispid == id && e->invoke(parent, params))
                return TRUE;
    return FALSE;
}
