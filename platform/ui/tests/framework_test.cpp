// Framework objects: run-time classes, command routing with update handlers,
// the list and map collections, CTime, and the common dialogs answered by
// the test interface.
#include <gtest/gtest.h>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
class CBase : public CCmdTarget
{
    // DYNCREATE, unlike the DYNAMIC form used by CDerived, also gives the class a factory, so
    // CreateObject can build one from the run-time class alone.
    DECLARE_DYNCREATE(CBase)
public:
    int commands = 0, range = 0;
    BOOL enabled = TRUE;

protected:
    // The handlers count or record what reached them, so the tests can tell a routed command from
    // one that was merely reported as handled.
    afx_msg void OnCmd() { ++commands; }
    afx_msg void OnRange(UINT id) { range = (int)id; }
    afx_msg void OnUpdate(CCmdUI* ui) { ui->Enable(enabled); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CBase, CCmdTarget)
BEGIN_MESSAGE_MAP(CBase, CCmdTarget)
ON_COMMAND(10, OnCmd)
ON_COMMAND_RANGE(20, 29, OnRange)
ON_UPDATE_COMMAND_UI(10, OnUpdate)
END_MESSAGE_MAP()

class CDerived : public CBase
{
    DECLARE_DYNAMIC(CDerived)
public:
    int own = 0;

protected:
    afx_msg void OnOwn() { ++own; }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNAMIC(CDerived, CBase)
BEGIN_MESSAGE_MAP(CDerived, CBase)
ON_COMMAND(11, OnOwn)
END_MESSAGE_MAP()
} // namespace

TEST(Framework, RuntimeClassesAndDynamicCreation)
{
    CDerived d;
    EXPECT_TRUE(d.IsKindOf(RUNTIME_CLASS(CBase)));
    EXPECT_TRUE(d.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_TRUE(d.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(d.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_STREQ(d.GetRuntimeClass()->m_lpszClassName, "CDerived");
    // CreateObject hands back a heap object that the caller owns, hence the delete below.
    CObject* o = RUNTIME_CLASS(CBase)->CreateObject();
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CBase)));
    delete o;
    EXPECT_EQ(RUNTIME_CLASS(CDerived)->CreateObject(), nullptr); // not DYNCREATE
    EXPECT_EQ(CRuntimeClass::FromName("CBase"), RUNTIME_CLASS(CBase));
}

TEST(Framework, CommandsRouteThroughTheMapChain)
{
    CDerived d;
    // CDerived's own map lists only 11, so 10 is found by carrying on into CBase's map.
    EXPECT_TRUE(d.OnCmdMsg(10, CN_COMMAND, nullptr, nullptr)); // from the base's map
    EXPECT_TRUE(d.OnCmdMsg(11, CN_COMMAND, nullptr, nullptr));
    // 25 lies within 20 to 29, and the range handler receives the command ID itself, so range
    // becomes 25. The next ID tried, 30, is just past the inclusive end and finds no handler.
    EXPECT_TRUE(d.OnCmdMsg(25, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(d.OnCmdMsg(30, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(d.commands, 1);
    EXPECT_EQ(d.own, 1);
    EXPECT_EQ(d.range, 25);
    // Update handlers enable and disable the control of a command.
    HWND top = CreateWindowEx(0, "#32770", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument carries the control ID, which is what ties this button
    // to command 10.
    HWND b10 = CreateWindowEx(0, "Button", "", WS_CHILD, 0, 0, 5, 5, top, (HMENU)10, nullptr, nullptr);
    HWND b12 = CreateWindowEx(0, "Button", "", WS_CHILD, 0, 0, 5, 5, top, (HMENU)12, nullptr, nullptr);
    d.enabled = FALSE;
    CWnd* w = CWnd::FromHandle(top);
    // TRUE asks for controls without a command handler to be disabled, which is what happens to
    // 12; button 10 is disabled by OnUpdate passing on the FALSE in enabled.
    w->UpdateDialogControls(&d, TRUE);
    EXPECT_FALSE(IsWindowEnabled(b10));
    EXPECT_FALSE(IsWindowEnabled(b12)); // no handler at all: disabled
    d.enabled = TRUE;
    w->UpdateDialogControls(&d, FALSE);
    EXPECT_TRUE(IsWindowEnabled(b10));
    DestroyWindow(top);
}

TEST(Framework, ListsAndMaps)
{
    CPtrList l;
    int a = 1, b = 2, c = 3;
    l.AddTail(&b);
    l.AddHead(&a);
    // The position of the third node is kept so that the list can be changed around it further
    // down.
    POSITION pc = l.AddTail(&c);
    EXPECT_EQ(l.GetCount(), 3);
    std::vector<int> seen;
    // GetNext returns the current element and moves p on; p turns null after the tail and ends the
    // loop.
    for (POSITION p = l.GetHeadPosition(); p;)
        seen.push_back(*(int*)l.GetNext(p));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(l.Find(&b), l.FindIndex(1));
    // Inserting before the third node gives a, b, a, c. Removing that node leaves a, b, a, so the
    // tail is a again, and removing the head leaves two entries.
    l.InsertBefore(pc, &a);
    l.RemoveAt(pc);
    EXPECT_EQ(l.GetTail(), &a);
    EXPECT_EQ(l.RemoveHead(), &a);
    EXPECT_EQ(l.GetCount(), 2);
    CMapStringToPtr m;
    m.SetAt("600000", &a);
    // The index operator adds a missing key, so this line inserts just as SetAt does.
    m["000001"] = &b;
    void* v = nullptr;
    EXPECT_TRUE(m.Lookup("600000", v));
    EXPECT_EQ(v, &a);
    // Keys must match in full: a leading part of a stored key is not found.
    EXPECT_FALSE(m.Lookup("60000", v));
    int visits = 0;
    for (POSITION p = m.GetStartPosition(); p;)
    {
        CString k;
        // GetNextAssoc fills in key and value and moves p on. The order of a hash map is not
        // fixed, so only the visits are counted.
        m.GetNextAssoc(p, k, v);
        ++visits;
    }
    EXPECT_EQ(visits, 2);
    EXPECT_TRUE(m.RemoveKey("000001"));
    EXPECT_EQ(m.GetCount(), 1);
}

TEST(Framework, TimeAndSpans)
{
    CTime t(2024, 2, 29, 13, 5, 9);
    EXPECT_EQ(t.GetYear(), 2024);
    EXPECT_EQ(t.GetMonth(), 2);
    EXPECT_EQ(t.GetDay(), 29);
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S"), "2024-02-29 13:05:09");
    // One day, 2 hours, 3 minutes and 4 seconds after 29 February 13:05:09 is 1 March 15:08:13,
    // which crosses the end of a leap February.
    CTime later = t + CTimeSpan(1, 2, 3, 4);
    EXPECT_EQ(later.Format("%Y%m%d"), "20240301");
    CTimeSpan d = later - t;
    EXPECT_EQ(d.GetDays(), 1);
    EXPECT_EQ(d.GetHours(), 2);
    EXPECT_EQ(d.Format("%D:%H:%M:%S"), "1:02:03:04");
    SYSTEMTIME st{};
    t.GetAsSystemTime(st);
    EXPECT_EQ(CTime(st), t);
}

TEST(Framework, CommonDialogsAreAnswered)
{
    // The record is emptied first because the test ends by expecting exactly its own four dialogs.
    uitest::ClearShown();
    // Answers have to be queued before DoModal, which takes them instead of waiting for a user.
    uitest::PushAnswer(IDOK);
    uitest::PushColorAnswer(RGB(1, 2, 3));
    CColorDialog cd(RGB(9, 9, 9), CC_FULLOPEN);
    EXPECT_EQ(cd.DoModal(), IDOK);
    EXPECT_EQ(cd.GetColor(), RGB(1, 2, 3));
    uitest::PushAnswer(IDOK);
    uitest::PushFileAnswer("/tmp/报表");
    CFileDialog fd(FALSE, "xls", "a.xls", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Excel|*.xls|All|*.*||");
    EXPECT_EQ(fd.DoModal(), IDOK);
    EXPECT_EQ(fd.GetPathName(), "/tmp/报表.xls"); // the default extension
    EXPECT_EQ(fd.GetFileName(), "报表.xls");
    EXPECT_EQ(fd.GetFileExt(), "xls");
    uitest::PushAnswer(IDCANCEL);
    LOGFONT lf{};
    lf.lfHeight = -12;
    strcpy(lf.lfFaceName, "宋体");
    CFontDialog fo(&lf);
    EXPECT_EQ(fo.DoModal(), IDCANCEL);
    // OK with a font given back: the dialog's font and colour become it.
    LOGFONT other{};
    other.lfHeight = -20;
    other.lfWeight = 700;
    strcpy(other.lfFaceName, "黑体");
    uitest::PushAnswer(IDOK);
    uitest::PushFontAnswer(other, RGB(7, 8, 9));
    // This dialog also starts from lf, so its record shows the starting face even though the
    // answer replaces the font.
    CFontDialog bold(&lf);
    EXPECT_EQ(bold.DoModal(), IDOK);
    LOGFONT got{};
    bold.GetCurrentFont(&got);
    EXPECT_STREQ(got.lfFaceName, "黑体");
    EXPECT_EQ(got.lfHeight, -20);
    EXPECT_EQ(got.lfWeight, 700);
    EXPECT_EQ(bold.GetColor(), RGB(7, 8, 9));
    auto shown = uitest::Shown();
    // ASSERT stops the test here on a wrong size, so the indexing below cannot run past the end.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].kind, "ColorDialog");
    EXPECT_EQ(shown[1].kind, "FileDialog");
    EXPECT_EQ(shown[2].kind, "FontDialog");
    EXPECT_EQ(shown[2].text, "宋体");
    EXPECT_EQ(shown[3].text, "宋体"); // shown at the font it started at
}
