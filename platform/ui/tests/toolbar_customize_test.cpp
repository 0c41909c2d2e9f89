// The notifications of a tool bar whose buttons the user rearranges: sent
// to the bar's owner, they reach the bar's own handlers (reflected), each
// code to its handler only, with the structure it carries, and the
// handler's answer goes back to the sender.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/ui/Afx.h"

namespace
{
// The bar under test. Its handlers all end in Note, so `seen` holds the codes in order of arrival,
// while `items` grows only in handlers whose notification is read as an NMTOOLBAR.
class CAdjustBar : public CToolBar
{
public:
    std::vector<UINT> seen;
    std::vector<int> items; // NMTOOLBAR::iItem of the notifications that carry one
    HWND dialog = nullptr;  // NMTBCUSTOMIZEDLG::hDlg of the reset

protected:
    // Stores the answer through `result`; reflection carries that value back as the return value
    // of the sender's WM_NOTIFY.
    void Note(NMHDR* nm, LRESULT* result, LRESULT answer)
    {
        seen.push_back(nm->code);
        *result = answer;
    }
    afx_msg void OnBeginAdjust(NMHDR* nm, LRESULT* r) { Note(nm, r, 0); }
    afx_msg void OnEndAdjust(NMHDR* nm, LRESULT* r) { Note(nm, r, 0); }
    afx_msg void OnQueryInsert(NMHDR* nm, LRESULT* r)
    {
        items.push_back(((NMTOOLBAR*)nm)->iItem);
        Note(nm, r, TRUE);
    }
    afx_msg void OnQueryDelete(NMHDR* nm, LRESULT* r)
    {
        items.push_back(((NMTOOLBAR*)nm)->iItem);
        Note(nm, r, FALSE);
    }
    // Writes into the sender's own structure as well as answering: item 0 gives command 500 and
    // TRUE, item 2 gives 502 and FALSE, since only items below 2 are accepted.
    afx_msg void OnGetButtonInfo(NMHDR* nm, LRESULT* r)
    {
        auto* tb = (NMTOOLBAR*)nm;
        items.push_back(tb->iItem);
        tb->tbButton.idCommand = 500 + tb->iItem;
        Note(nm, r, tb->iItem < 2);
    }
    afx_msg void OnBeginDrag(NMHDR* nm, LRESULT* r)
    {
        items.push_back(((NMTOOLBAR*)nm)->iItem);
        Note(nm, r, 0);
    }
    afx_msg void OnEndDrag(NMHDR* nm, LRESULT* r)
    {
        items.push_back(((NMTOOLBAR*)nm)->iItem);
        Note(nm, r, 0);
    }
    afx_msg void OnReset(NMHDR* nm, LRESULT* r)
    {
        dialog = ((NMTBCUSTOMIZEDLG*)nm)->hDlg;
        Note(nm, r, 0);
    }
    afx_msg void OnChange(NMHDR* nm, LRESULT* r) { Note(nm, r, 0); }
    afx_msg void OnHelp(NMHDR* nm, LRESULT* r) { Note(nm, r, 0); }
    afx_msg void OnInitCustomize(NMHDR* nm, LRESULT* r) { Note(nm, r, TBNRF_HIDEHELP); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CAdjustBar, CToolBar)
ON_NOTIFY_REFLECT(TBN_BEGINADJUST, OnBeginAdjust)
ON_NOTIFY_REFLECT(TBN_ENDADJUST, OnEndAdjust)
ON_NOTIFY_REFLECT(TBN_QUERYINSERT, OnQueryInsert)
ON_NOTIFY_REFLECT(TBN_QUERYDELETE, OnQueryDelete)
ON_NOTIFY_REFLECT(TBN_GETBUTTONINFO, OnGetButtonInfo)
ON_NOTIFY_REFLECT(TBN_BEGINDRAG, OnBeginDrag)
ON_NOTIFY_REFLECT(TBN_ENDDRAG, OnEndDrag)
ON_NOTIFY_REFLECT(TBN_RESET, OnReset)
ON_NOTIFY_REFLECT(TBN_TOOLBARCHANGE, OnChange)
ON_NOTIFY_REFLECT(TBN_CUSTHELP, OnHelp)
ON_NOTIFY_REFLECT(TBN_INITCUSTOMIZE, OnInitCustomize)
END_MESSAGE_MAP()
} // namespace

TEST(ToolBarCustomize, NotificationsReachTheBarsHandlersThroughItsOwner)
{
    // On the heap because a CFrameWnd deletes itself once its window is destroyed; the
    // DestroyWindow at the end is what frees it, so no delete may follow.
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
    CAdjustBar bar;
    ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CCS_ADJUSTABLE));
    bar.SetOwner(frame);

    // Every code apart from the others, the drop-down and hot-item ones too.
    const UINT codes[] = {TBN_GETBUTTONINFO, TBN_BEGINDRAG,  TBN_ENDDRAG,       TBN_BEGINADJUST,
                          TBN_ENDADJUST,     TBN_RESET,      TBN_QUERYINSERT,   TBN_QUERYDELETE,
                          TBN_TOOLBARCHANGE, TBN_CUSTHELP,   TBN_INITCUSTOMIZE, TBN_DROPDOWN,
                          TBN_HOTITEMCHANGE};
    // A set drops duplicates, so the sizes match only if all the codes differ. Two equal codes
    // would make two message map entries compete for one notification.
    EXPECT_EQ(std::set<UINT>(std::begin(codes), std::end(codes)).size(), std::size(codes));

    struct Case
    {
        UINT code;
        // With -1 the item is still sent in iItem, but it is kept out of the expected `items`,
        // because the handlers of those codes do not read it.
        int item; // -1: a plain NMHDR
        LRESULT answer;
    };
    const Case cases[] = {
        {TBN_BEGINADJUST, -1, 0},       {TBN_INITCUSTOMIZE, -1, TBNRF_HIDEHELP},
        {TBN_QUERYINSERT, 3, TRUE},     {TBN_QUERYDELETE, 4, FALSE},
        {TBN_GETBUTTONINFO, 0, TRUE},   {TBN_GETBUTTONINFO, 2, FALSE},
        {TBN_BEGINDRAG, 7, 0},          {TBN_ENDDRAG, 7, 0},
        {TBN_TOOLBARCHANGE, -1, 0},     {TBN_CUSTHELP, -1, 0},
        {TBN_ENDADJUST, -1, 0},
    };
    std::vector<UINT> sent;
    std::vector<int> items;
    for (const Case& c : cases)
    {
        SCOPED_TRACE((int)c.code);
        NMTOOLBAR nm{};
        nm.hdr = NMHDR{bar.m_hWnd, (UINT_PTR)bar.GetDlgCtrlID(), c.code};
        nm.iItem = c.item;
        // Sent to the frame, not to the bar: the bar gets it only if the frame reflects it by
        // hwndFrom. The send is synchronous, so the local `nm` outlives the handler and its edits
        // can be read afterwards.
        EXPECT_EQ(::SendMessage(frame->m_hWnd, WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm), c.answer);
        sent.push_back(c.code);
        if (c.item >= 0)
            items.push_back(c.item);
        if (c.code == TBN_GETBUTTONINFO)
        {
            EXPECT_EQ(nm.tbButton.idCommand, 500 + c.item);
        }
    }
    // The reset carries a different structure, so it cannot go through the table. The frame's
    // handle merely serves as a recognisable value for hDlg.
    NMTBCUSTOMIZEDLG reset{};
    reset.hdr = NMHDR{bar.m_hWnd, (UINT_PTR)bar.GetDlgCtrlID(), TBN_RESET};
    reset.hDlg = frame->m_hWnd;
    ::SendMessage(frame->m_hWnd, WM_NOTIFY, reset.hdr.idFrom, (LPARAM)&reset);
    sent.push_back(TBN_RESET);

    // Comparing whole vectors checks order and number too: a notification lost or handled twice
    // changes the length.
    EXPECT_EQ(bar.seen, sent);
    EXPECT_EQ(bar.items, items);
    EXPECT_EQ(bar.dialog, frame->m_hWnd);
    frame->DestroyWindow();
}
