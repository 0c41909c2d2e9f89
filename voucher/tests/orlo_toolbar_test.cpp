// The report window's tool bar in a frame: rearranging its buttons through
// the notifications the bar sends its owner (the button-info texts from the
// commands' strings, reset with and without Ctrl, help), a change laying the
// frame out again, child controls standing over their buttons, and a
// drop-down button's arrow clicked opening its menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "voucher/OrloToolBar.h"
#include "voucher/res/viduz_ids.h"
#include "voucher/tests/res/orlo_toolbar_ids.h"

namespace
{
constexpr UINT kQuery = 58119;
constexpr UINT kPrint = 58120;

class CBarFrame : public CFrameWnd
{
public:
    COrloToolBar* bar = nullptr;
    std::vector<int> layoutWidths; // the bar's remembered width at each layout
    std::vector<UINT> commands;

    void RecalcLayout(BOOL notify = TRUE) override
    {
        if (bar && bar->m_hWnd)
            layoutWidths.push_back(bar->m_nMRUWidth);
        CFrameWnd::RecalcLayout(notify);
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override
    {
        commands.push_back(LOWORD(wp));
        return CFrameWnd::OnCommand(wp, lp);
    }
};

TBBUTTON Btn(int cmd)
{
    TBBUTTON b{};
    b.idCommand = cmd;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = BTNS_BUTTON;
    b.iString = -1;
    return b;
}

class OrloToolBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::ClearAnswers();
        uitest::ClearShown();
        frame = new CBarFrame;
        ASSERT_TRUE(frame->Create(nullptr, "report", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 300)));
        ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TRANSPARENT,
                                 WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR));
        bar.SetOwner(frame);
        frame->bar = &bar;
    }
    void TearDown() override
    {
        frame->DestroyWindow();
        uitest::ClearAnswers();
    }
    // The three buttons the report window starts with here.
    void AddButtons(BYTE style = BTNS_BUTTON)
    {
        ASSERT_TRUE(bar.AddButton(kQuery, IDI_REPORT_QUERY, 0, "查询", style));
        ASSERT_TRUE(bar.AddButton(0, 0, 0, nullptr));
        ASSERT_TRUE(bar.AddButton(kPrint, IDI_REPORT_PRINT, 0, "打印", style));
        frame->RecalcLayout();
    }
    // The notification as the bar sends it: to its owner, from itself.
    LRESULT Notify(UINT code, NMHDR* nm)
    {
        nm->hwndFrom = bar.m_hWnd;
        nm->idFrom = (UINT_PTR)bar.GetDlgCtrlID();
        nm->code = code;
        return ::SendMessage(frame->m_hWnd, WM_NOTIFY, nm->idFrom, (LPARAM)nm);
    }
    LRESULT Notify(UINT code)
    {
        NMHDR nm{};
        return Notify(code, &nm);
    }
    std::vector<int> Commands()
    {
        std::vector<int> out;
        CToolBarCtrl& ctrl = bar.GetToolBarCtrl();
        for (int i = 0; i < ctrl.GetButtonCount(); ++i)
        {
            TBBUTTON b{};
            ctrl.GetButton(i, &b);
            out.push_back(b.idCommand);
        }
        return out;
    }
    // Ctrl pressed or released on the keyboard, as the frame's queue sees it.
    void Control(bool down)
    {
        QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Control,
                    down ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::sendEvent(uitest::WidgetOf(frame->m_hWnd), &e);
        uitest::Pump();
    }
    CRect ItemRect(int index)
    {
        CRect r;
        EXPECT_TRUE(bar.GetToolBarCtrl().GetItemRect(index, &r));
        return r;
    }
    CRect InBar(HWND h)
    {
        CRect r;
        ::GetWindowRect(h, &r);
        ::MapWindowPoints(HWND_DESKTOP, bar.m_hWnd, (POINT*)&r, 2);
        return r;
    }

    CBarFrame* frame = nullptr;
    COrloToolBar bar;
};

TEST_F(OrloToolBarTest, RearrangingAnswersTheBarAndResetPutsButtonsBack)
{
    AddButtons();
    bar.m_available = {Btn(ID_TEST_FIND), Btn(ID_TEST_SORT), Btn(ID_TEST_BARE), Btn(ID_TEST_NOSTRING)};
    bar.m_available[1].fsStyle = BTNS_CHECK;
    CToolBarCtrl& ctrl = bar.GetToolBarCtrl();

    EXPECT_EQ(Notify(TBN_BEGINADJUST), 0);
    NMTOOLBAR tb{};
    tb.iItem = 1;
    EXPECT_EQ(Notify(TBN_QUERYINSERT, &tb.hdr), TRUE);
    EXPECT_EQ(Notify(TBN_QUERYDELETE, &tb.hdr), TRUE);
    tb.iItem = (int)kQuery;
    EXPECT_EQ(Notify(TBN_BEGINDRAG, &tb.hdr), 0);

    // The buttons to choose from, one per index, named by the third part of
    // the command's string, else its second.
    struct Case
    {
        int index;
        int room;
        LRESULT answer;
        int command;
        const char* text;
    };
    const Case cases[] = {
        {0, 64, TRUE, ID_TEST_FIND, "Find entry"},
        {1, 64, TRUE, ID_TEST_SORT, "Sort"},
        {2, 64, TRUE, ID_TEST_BARE, ""},
        {3, 64, TRUE, ID_TEST_NOSTRING, ""},
        {0, 5, TRUE, ID_TEST_FIND, "Find"}, // cut to the room given
        {4, 64, FALSE, 0, "untouched"},
        {-1, 64, FALSE, 0, "untouched"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        char text[64];
        std::strcpy(text, "untouched");
        NMTOOLBAR info{};
        info.iItem = c.index;
        info.pszText = text;
        info.cchText = c.room;
        EXPECT_EQ(Notify(TBN_GETBUTTONINFO, &info.hdr), c.answer);
        EXPECT_EQ(info.tbButton.idCommand, c.command);
        EXPECT_STREQ(text, c.text);
        if (c.index == 1)
        {
            EXPECT_EQ(info.tbButton.fsStyle, BTNS_CHECK);
        }
    }

    // The user takes the query off and puts Sort at the end.
    ctrl.DeleteButton(0);
    ctrl.AddButtons(1, &bar.m_available[1]);
    Notify(TBN_TOOLBARCHANGE);
    EXPECT_EQ(Commands(), (std::vector<int>{0, (int)kPrint, ID_TEST_SORT}));

    // Reset: the buttons of the start, their texts with them.
    frame->layoutWidths.clear();
    NMTBCUSTOMIZEDLG dlg{};
    Notify(TBN_RESET, &dlg.hdr);
    EXPECT_EQ(Commands(), (std::vector<int>{(int)kQuery, 0, (int)kPrint}));
    EXPECT_EQ(ctrl.GetButtonText(kQuery), CString("查询"));
    EXPECT_EQ(frame->layoutWidths.size(), 1u) << "a reset lays the frame out as a change does";

    // Reset with Ctrl held: the buttons to choose from.
    Control(true);
    Notify(TBN_RESET, &dlg.hdr);
    Control(false);
    EXPECT_EQ(Commands(), (std::vector<int>{ID_TEST_FIND, ID_TEST_SORT, ID_TEST_BARE, ID_TEST_NOSTRING}));
    // Ctrl up again: the start's buttons once more.
    Notify(TBN_RESET, &dlg.hdr);
    EXPECT_EQ(Commands(), (std::vector<int>{(int)kQuery, 0, (int)kPrint}));

    // The end of the adjustment lets the saved buttons go.
    EXPECT_EQ(Notify(TBN_ENDADJUST), 0);
    Notify(TBN_RESET, &dlg.hdr);
    EXPECT_TRUE(Commands().empty());

    uitest::PushAnswer(IDOK);
    Notify(TBN_CUSTHELP);
    std::vector<uitest::ShownModal> shown = uitest::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "MessageBox");
    EXPECT_EQ(shown[0].text, "Help not implemented!");
}

TEST_F(OrloToolBarTest, ChangeLaysTheFrameOutWideWhileNoButtonWraps)
{
    AddButtons();
    struct Case
    {
        bool wrap;
        int widthSeen;
    };
    for (Case c : {Case{false, 32767}, Case{true, 120}})
    {
        SCOPED_TRACE(c.wrap);
        bar.GetToolBarCtrl().SetState((int)kQuery, TBSTATE_ENABLED | (c.wrap ? TBSTATE_WRAP : 0));
        bar.m_nMRUWidth = 120;
        frame->layoutWidths.clear();
        Notify(TBN_TOOLBARCHANGE);
        EXPECT_EQ(frame->layoutWidths, std::vector<int>{c.widthSeen});
        EXPECT_EQ(bar.m_nMRUWidth, 120);
    }
}

TEST_F(OrloToolBarTest, ChildControlsStandOverTheirButtons)
{
    struct Case
    {
        int separatorWidth;
        int separatorSeen;
    };
    for (Case c : {Case{-1, 8}, Case{40, 40}})
    {
        SCOPED_TRACE(c.separatorWidth);
        CToolBarCtrl& ctrl = bar.GetToolBarCtrl();
        while (ctrl.GetButtonCount() > 0)
            ctrl.DeleteButton(0);
        ASSERT_TRUE(bar.AddButton(kQuery, IDI_REPORT_QUERY, 0, "查询"));
        ASSERT_TRUE(bar.AddButton(0, 0, 0, nullptr));
        ASSERT_TRUE(bar.AddButton(ID_TEST_SORT, IDI_REPORT_SAVE, 0, "排序"));
        frame->RecalcLayout();
        bar.m_available = {Btn(ID_TEST_SORT), Btn(ID_TEST_BARE)};
        bar.m_nSeparatorWidth = c.separatorWidth;
        // A hidden control for the button on the bar, a shown one for a
        // button the bar does not hold.
        HWND sort = ::CreateWindowEx(0, "STATIC", "s", WS_CHILD, 0, 0, 20, 10, bar.m_hWnd,
                                     (HMENU)(UINT_PTR)ID_TEST_SORT, nullptr, nullptr);
        HWND bare = ::CreateWindowEx(0, "STATIC", "b", WS_CHILD | WS_VISIBLE, 300, 0, 20, 10, bar.m_hWnd,
                                     (HMENU)(UINT_PTR)ID_TEST_BARE, nullptr, nullptr);
        ASSERT_TRUE(sort && bare);

        Notify(TBN_TOOLBARCHANGE);
        EXPECT_EQ(ItemRect(1).Width(), c.separatorSeen);
        CRect button = ItemRect(2);
        EXPECT_EQ(InBar(sort), CRect(button.left + 2, button.top + 2, button.left + 22, button.top + 12));
        EXPECT_TRUE(::IsWindowVisible(sort));
        EXPECT_FALSE(::IsWindowVisible(bare));

        // The bar is see-through (the frame shows white through it), but
        // the button face lies behind the control's button.
        QImage img = uitest::RenderWindow(bar.m_hWnd);
        COLORREF face = GetSysColor(COLOR_BTNFACE);
        const QRgb faceRgb = qRgb(GetRValue(face), GetGValue(face), GetBValue(face));
        EXPECT_EQ(img.pixel(button.right - 3, button.bottom - 3), faceRgb);
        CRect plain = ItemRect(0);
        EXPECT_NE(img.pixel(plain.right - 3, plain.bottom - 3), faceRgb);
        ::DestroyWindow(sort);
        ::DestroyWindow(bare);
    }
}

TEST_F(OrloToolBarTest, DropDownArrowOpensTheFirstPopUpOfTheButtonsMenu)
{
    AddButtons(BTNS_DROPDOWN);
    TBBUTTONINFO bi = ToolBarButtonInfo(TBIF_LPARAM);
    bi.lParam = (DWORD_PTR)MAKEINTRESOURCE(IDR_TEST_DROPMENU);
    ASSERT_TRUE(bar.GetToolBarCtrl().SetButtonInfo((int)kQuery, &bi));
    struct Case
    {
        int index;
        int answer;
        std::vector<UINT> commands;
        size_t menus;
    };
    const Case cases[] = {
        {0, ID_TEST_MENU_NAME, {ID_TEST_MENU_NAME}, 1},
        {0, 0, {}, 1},      // the menu dismissed
        {2, 0, {}, 0},      // a button without a menu opens none
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        uitest::ClearShown();
        uitest::ClearAnswers();
        frame->commands.clear();
        if (c.menus)
            uitest::PushAnswer(c.answer);
        CRect r = ItemRect(c.index);
        uitest::Click(bar.m_hWnd, r.right - 3, r.CenterPoint().y);
        uitest::Pump();
        std::vector<uitest::ShownModal> shown = uitest::Shown();
        ASSERT_EQ(shown.size(), c.menus);
        if (c.menus)
        {
            EXPECT_EQ(shown[0].kind, "TrackPopupMenu");
            EXPECT_EQ(shown[0].text, "By code\nBy name");
        }
        EXPECT_EQ(frame->commands, c.commands);
    }
}
} // namespace
