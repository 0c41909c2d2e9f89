// The in-place cell editor over a report list: how each ending event takes or
// cancels the text, what LVN_ENDLABELEDIT carries, the parent's answer
// deciding whether the cell is written, one ending per editor, and the editor
// gone with its window.
#include "controls/GridInplaceEdit.h"

#include "controls/tests/FormTest.h"

namespace
{
// A host that records LVN_ENDLABELEDIT from its list and answers it.
class CEditHost : public CFormHost
{
public:
    // The text is copied because the pointer in the notification need not outlive the call.
    // hasText keeps a missing text apart from an empty one, which the string alone could not.
    struct End
    {
        HWND from;
        UINT_PTR id;
        int row, column;
        UINT mask;
        bool hasText;
        std::string text;
        int length;
    };
    std::vector<End> ends;
    LRESULT answer = 1;
    // Records the ending and returns the chosen answer through result; TRUE marks the notification
    // as handled. Everything else goes on to CFormHost, so the form behaves as usual.
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override
    {
        NMHDR* nm = (NMHDR*)lp;
        if (nm->code == LVN_ENDLABELEDIT)
        {
            NMLVDISPINFO* d = (NMLVDISPINFO*)lp;
            // The null test is needed because a cancelled edit carries no text, and a std::string
            // must not be built from a null pointer.
            ends.push_back({nm->hwndFrom, nm->idFrom, d->item.iItem, d->item.iSubItem, d->item.mask,
                            d->item.pszText != nullptr, d->item.pszText ? d->item.pszText : "",
                            d->item.cchTextMax});
            *result = answer;
            return TRUE;
        }
        return CFormHost::OnNotify(wp, lp, result);
    }
};

struct InplaceEdit : ::testing::Test
{
    // The order of the two members matters: list is destroyed first, while its parent window's
    // object still exists.
    CEditHost host;
    CListCtrl list;
    void SetUp() override
    {
        FormTestApp();
        ASSERT_TRUE(host.Open(FormTemplate({})));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS,
                                RECT{5, 5, 305, 205}, &host, 77));
        list.InsertColumn(0, "代码", LVCFMT_LEFT, 80);
        list.InsertColumn(1, "数量", LVCFMT_RIGHT, 80);
        list.InsertItem(0, "600001");
        list.SetItemText(0, 1, "100");
        list.InsertItem(1, "600002");
        list.SetItemText(1, 1, "200");
        uitest::Pump();
    }
    // Places the editor as a grid would: over the label rectangle in the list's client
    // coordinates, with right alignment only for column 1, the number column.
    CGridInplaceEdit* Open(int row, int column)
    {
        RECT r{};
        list.GetSubItemRect(row, column, LVIR_LABEL, r);
        CString text = list.GetItemText(row, column);
        return CGridInplaceEdit::Open(&list, row, column, r, column == 1, text);
    }
};

TEST_F(InplaceEdit, OpensOverTheCellWithTheTextSelected)
{
    CGridInplaceEdit* e = Open(1, 1);
    ASSERT_NE(e, nullptr);
    // The handle is kept because the editor object deletes itself when it ends; after that only
    // IsWindow on the handle may be asked.
    HWND h = e->m_hWnd;
    EXPECT_EQ(::GetFocus(), h);
    EXPECT_EQ(::GetParent(h), list.m_hWnd);
    EXPECT_EQ(::GetDlgCtrlID(h), 0xFFFF);
    DWORD style = (DWORD)::GetWindowLong(h, GWL_STYLE);
    EXPECT_EQ(style & (WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT),
              (DWORD)(WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT));
    EXPECT_EQ(WindowText(h), "200");
    // Starting from -1 shows that GetSel really set both ends; 0 to 3 covers the whole of "200".
    int a = -1, b = -1;
    e->GetSel(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 3);
    RECT cell{}, r{};
    list.GetSubItemRect(1, 1, LVIR_LABEL, cell);
    ::GetWindowRect(h, &r);
    ::MapWindowPoints(nullptr, list.m_hWnd, (LPPOINT)&r, 2);
    // The editor lies one pixel inside the cell on the left and right. Its rectangle was mapped
    // from screen to list coordinates to make the two comparable.
    EXPECT_EQ(r.left, cell.left + 1);
    EXPECT_EQ(r.right, cell.right - 1);
    e->EndEdit(FALSE);
    uitest::Pump();
    EXPECT_FALSE(::IsWindow(h));
}

TEST_F(InplaceEdit, EndingEventsTakeOrCancel)
{
    enum How
    {
        Enter,
        Escape,
        Tab,
        Wheel,
        FocusLost
    };
    struct Case
    {
        How how;
        bool type; // type "7" first
        LRESULT answer;
        bool offered;     // LVN_ENDLABELEDIT carries the text
        const char* cell; // the cell afterwards
    } cases[] = {
        {Enter, true, 1, true, "7"},
        {Enter, false, 1, false, "100"}, // unchanged: nothing offered
        {Escape, true, 1, false, "100"},
        {Tab, true, 1, true, "7"},
        {Wheel, true, 1, true, "7"},
        {FocusLost, true, 1, true, "7"},
        {Enter, true, 0, true, "100"}, // the parent refuses
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // The cell is reset because an earlier case may have left "7" in it.
        list.SetItemText(0, 1, "100");
        host.ends.clear();
        host.answer = c.answer;
        CGridInplaceEdit* e = Open(0, 1);
        ASSERT_NE(e, nullptr);
        HWND h = e->m_hWnd;
        // The whole text is selected on opening, so typing replaces "100" with "7" instead of
        // adding to it.
        if (c.type)
            TypeText(h, "7");
        switch (c.how)
        {
        case Enter:
            uitest::TypeKey(h, Qt::Key_Return);
            break;
        case Escape:
            uitest::TypeKey(h, Qt::Key_Escape);
            break;
        case Tab:
            uitest::TypeKey(h, Qt::Key_Tab);
            break;
        case Wheel:
            ::PostMessage(h, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
            break;
        case FocusLost:
            ::SetFocus(list.m_hWnd);
            break;
        }
        uitest::Pump();
        // A second round handles whatever the first one posted, so a late second ending would be
        // counted below.
        uitest::Pump();
        // Closing on a key also takes the focus away, which is an ending event of its own; it must
        // not send a second notification.
        ASSERT_EQ(host.ends.size(), 1u) << n; // one ending, however many events follow
        const CEditHost::End& end = host.ends[0];
        // The notification names the list and its id 77 as sender, not the editor, so a parent can
        // handle it like a list's own label edit.
        EXPECT_EQ(end.from, list.m_hWnd) << n;
        EXPECT_EQ(end.id, 77u) << n;
        EXPECT_EQ(end.row, 0) << n;
        EXPECT_EQ(end.column, 1) << n;
        // A cancelled or unchanged edit still notifies the parent, but with mask 0 and no text.
        EXPECT_EQ(end.mask, c.offered ? (UINT)LVIF_TEXT : 0u) << n;
        EXPECT_EQ(end.hasText, c.offered) << n;
        if (c.offered)
        {
            EXPECT_EQ(end.text, "7") << n;
            EXPECT_EQ(end.length, 1) << n;
        }
        // The cell changes only if text was offered and the parent answered nonzero; in the last
        // case "7" is offered, the answer is 0, and "100" stays.
        EXPECT_STREQ(list.GetItemText(0, 1), c.cell) << n;
        EXPECT_FALSE(::IsWindow(h)) << n; // closed, and the object deleted itself
        ++n;
    }
}
} // namespace
