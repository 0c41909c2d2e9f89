// Event sink maps: a control's event goes first to the reflected entries of
// the control's own window object, then to its parent's entries for the
// control's id; each map chains to the map of the base class it names, a
// class without a map of its own answers its base's, the most derived
// entry wins, and arguments of the wrong kind are not taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Afx.h"

namespace
{
std::vector<std::string> g_seen;

class CBaseHost : public CWnd
{
public:
    void OnDone(IDispatch*, VARIANT* url) { g_seen.push_back("base done " + Text(url)); }
    void OnTitle(long n) { g_seen.push_back("base title " + std::to_string(n)); }
    static std::string Text(VARIANT* v)
    {
        return v && v->vt == VT_BSTR ? AfxGbkFromBstr(v->bstrVal).GetString() : "?";
    }
    DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(CBaseHost, CWnd)
ON_EVENT_REFLECT(CBaseHost, 259, OnDone, VTS_DISPATCH VTS_PVARIANT)
ON_EVENT_REFLECT(CBaseHost, 113, OnTitle, VTS_I4)
END_EVENTSINK_MAP()

// No map of its own: the base's entries serve it.
class CPlainHost : public CBaseHost
{
};

// Its own entry for one event; the other still reaches the base's.
class COwnHost : public CBaseHost
{
public:
    void OnTitleToo(long n) { g_seen.push_back("own title " + std::to_string(n)); }
    DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(COwnHost, CBaseHost)
ON_EVENT_REFLECT(COwnHost, 113, OnTitleToo, VTS_I4)
END_EVENTSINK_MAP()

class CParentWnd : public CFrameWnd
{
public:
    void OnChildTitle(long n) { g_seen.push_back("parent title " + std::to_string(n)); }
    DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(CParentWnd, CFrameWnd)
ON_EVENT(CParentWnd, 7, 113, OnChildTitle, VTS_I4)
END_EVENTSINK_MAP()

// The arguments are borrowed (shallow copies): their owners free them.
BOOL Fire(CWnd& w, DISPID id, std::vector<VARIANT> args)
{
    // COM passes the arguments last first.
    std::vector<VARIANTARG> last(args.rbegin(), args.rend());
    DISPPARAMS dp{last.data(), nullptr, (UINT)last.size(), 0};
    return AfxFireControlEvent(w.m_hWnd, id, &dp);
}
} // namespace

TEST(EventSink, MapsChainToTheirBaseAndThenToTheParent)
{
    CParentWnd* frame = new CParentWnd;
    ASSERT_TRUE(frame->Create(nullptr, "sinks", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    CBaseHost base;
    CPlainHost plain;
    COwnHost own;
    CWnd bare;
    struct Made
    {
        CWnd* wnd;
        UINT id;
    } made[] = {{&base, 5}, {&plain, 6}, {&own, 8}, {&bare, 7}};
    for (const Made& m : made)
        ASSERT_TRUE(m.wnd->Create(nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), frame, m.id));

    COleVariant url("about:blank");
    COleVariant three(3L), four(4L), five(5L);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_DISPATCH;
    source.pdispVal = nullptr;
    struct Case
    {
        CWnd* wnd;
        DISPID id;
        std::vector<VARIANT> args;
        BOOL taken;
        std::vector<std::string> seen;
    } cases[] = {
        {&base, 259, {source, url}, TRUE, {"base done about:blank"}},
        {&plain, 259, {source, url}, TRUE, {"base done about:blank"}},
        {&plain, 113, {three}, TRUE, {"base title 3"}},
        {&own, 113, {four}, TRUE, {"own title 4"}},
        {&own, 259, {source, url}, TRUE, {"base done about:blank"}},
        // A window without a map: the parent's entry for its id.
        {&bare, 113, {five}, TRUE, {"parent title 5"}},
        // The parent's entry is for id 7 only; no one takes other events.
        {&bare, 259, {source, url}, FALSE, {}},
        // Wrong argument kinds or counts are not taken.
        {&base, 113, {url}, FALSE, {}},
        {&base, 259, {url}, FALSE, {}},
    };
    for (Case& c : cases)
    {
        g_seen.clear();
        EXPECT_EQ(Fire(*c.wnd, c.id, c.args), c.taken) << c.id;
        EXPECT_EQ(g_seen, c.seen) << c.id;
    }
    frame->DestroyWindow();
}
