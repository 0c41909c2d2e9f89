// The control container: hosted (ActiveX) controls made by
// CWnd::CreateControl from a class id the layer knows (platform/web
// registers the web browser), and the event sink maps through which a
// control's events reach the window that wraps it (ON_EVENT_REFLECT) and its
// parent (ON_EVENT with the control's id).
#pragma once

#include <tuple>
#include <typeindex>
#include <utility>

#include "platform/ui/OleAuto.h"
#include "platform/ui/Wnd.h"

// AfxEnableControlContainer (WinApp.h) is kept for the system's code:
// hosting is always on.

// Makes the control inside `wnd`, whose window exists already: answers the
// control's IUnknown (one reference, which the site keeps until the window
// goes), or null when it cannot.
typedef IUnknown* (*AfxControlFactory)(CWnd* wnd);
PLATFORM_API void AfxRegisterControl(REFCLSID clsid, AfxControlFactory factory);

// Delivers an event of the control in window `control`: first to the sink
// map of the control's own window object, then to its parent's entries
// for the control's id. TRUE when a handler took it.
PLATFORM_API BOOL AfxFireControlEvent(HWND control, DISPID id, DISPPARAMS* params);

// ---- event sink maps ----
struct AFX_EVENTSINKMAP_ENTRY
{
    UINT ctrlId;
    DISPID dispid;
    BOOL reflect; // the control's own window
    BOOL (*invoke)(CCmdTarget* target, DISPPARAMS* params);
};
// One class's entries (ended by an entry without invoke) and the map of the
// base class it names (null for CCmdTarget's empty map).
struct AFX_EVENTSINKMAP
{
    const AFX_EVENTSINKMAP* (*pfnGetBaseMap)();
    const AFX_EVENTSINKMAP_ENTRY* lpEntries;
};

// One argument of an event, taken from its VARIANTARG.
template <class T> struct AfxEventArg;
template <> struct AfxEventArg<IDispatch*>
{
    static bool Get(VARIANTARG& v, IDispatch*& out)
    {
        if (v.vt == VT_DISPATCH)
            out = v.pdispVal;
        else if (v.vt == (VT_DISPATCH | VT_BYREF))
            out = *reinterpret_cast<IDispatch**>(v.byref);
        else
            return false;
        return true;
    }
};
template <> struct AfxEventArg<VARIANT*>
{
    static bool Get(VARIANTARG& v, VARIANT*& out)
    {
        out = v.vt == (VT_VARIANT | VT_BYREF) ? v.pvarVal : &v;
        return out != nullptr;
    }
};
template <> struct AfxEventArg<long>
{
    static bool Get(VARIANTARG& v, long& out)
    {
        if (v.vt == VT_I4)
            out = v.lVal;
        else if (v.vt == VT_I2)
            out = v.iVal;
        else
            return false;
        return true;
    }
};
template <> struct AfxEventArg<BSTR>
{
    static bool Get(VARIANTARG& v, BSTR& out)
    {
        if (v.vt != VT_BSTR)
            return false;
        out = v.bstrVal;
        return true;
    }
};
template <> struct AfxEventArg<VARIANT_BOOL*>
{
    static bool Get(VARIANTARG& v, VARIANT_BOOL*& out)
    {
        if (v.vt != (VT_BOOL | VT_BYREF))
            return false;
        out = v.pboolVal;
        return true;
    }
};

template <class F> struct AfxMemberTraits;
template <class C, class R, class... A> struct AfxMemberTraits<R (C::*)(A...)>
{
    using Class = C;
};

template <class C, class R, class... A, size_t... I>
BOOL AfxInvokeEvent(C* obj, R (C::*pfn)(A...), DISPPARAMS* dp, std::index_sequence<I...>)
{
    if (!dp || dp->cArgs != sizeof...(A))
        return FALSE;
    std::tuple<std::decay_t<A>...> args;
    // COM passes the arguments last first.
    bool ok = (AfxEventArg<std::decay_t<A>>::Get(dp->rgvarg[dp->cArgs - 1 - I], std::get<I>(args)) && ...);
    if (!ok)
        return FALSE;
    if constexpr (std::is_void_v<R>) {
        (obj->*pfn)(std::get<I>(args)...);
        return TRUE;
    } else {
        (obj->*pfn)(std::get<I>(args)...);
        return TRUE;
    }
}

template <auto PFN> BOOL AfxEventThunk(CCmdTarget* target, DISPPARAMS* dp)
{
    using C = typename AfxMemberTraits<decltype(PFN)>::Class;
    C* obj = dynamic_cast<C*>(target);
    if (!obj)
        return FALSE;
    return [&]<class R, class... A>(R (C::*pfn)(A...)) {
        return AfxInvokeEvent(obj, pfn, dp, std::index_sequence_for<A...>{});
    }(PFN);
}

#define VTS_DISPATCH ""
#define VTS_PVARIANT ""
#define VTS_I4 ""
#define VTS_BSTR ""
#define VTS_PBOOL ""
#define VTS_NONE ""

#define DECLARE_EVENTSINK_MAP()                                                                              \
protected:                                                                                                    \
    static const AFX_EVENTSINKMAP* GetThisEventSinkMap();                                                     \
    const AFX_EVENTSINKMAP* GetEventSinkMap() const override;

#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                                              \
    const AFX_EVENTSINKMAP* theClass::GetEventSinkMap() const { return GetThisEventSinkMap(); }              \
    const AFX_EVENTSINKMAP* theClass::GetThisEventSinkMap()                                                   \
    {                                                                                                         \
        typedef baseClass TheBaseClass;                                                                       \
        static const AFX_EVENTSINKMAP_ENTRY entries[] = {
#define ON_EVENT(theClass, id, dispid, pfn, vtsParams) {(UINT)(id), (DISPID)(dispid), FALSE, &AfxEventThunk<&theClass::pfn>},
#define ON_EVENT_REFLECT(theClass, dispid, pfn, vtsParams) {0, (DISPID)(dispid), TRUE, &AfxEventThunk<&theClass::pfn>},
#define END_EVENTSINK_MAP()                                                                                   \
    {0, 0, FALSE, nullptr}                                                                                    \
    }                                                                                                         \
    ;                                                                                                         \
    static const AFX_EVENTSINKMAP map = {&TheBaseClass::GetThisEventSinkMap, entries};                        \
    return &map;                                                                                              \
    }

// A key event of a hosted control's Qt widget, offered to the thread's
// PreTranslateMessage chain as the control window's key message; TRUE when
// a window took it (the control must not see it then).
class QKeyEvent;
PLATFORM_API BOOL AfxPreTranslateHostedKey(HWND control, QKeyEvent* e);
