// The column chooser and the row-spacing dialog, driven in their modal loops:
// the tree filled from the order and field list, moving, toggling by a click
// on the image or by Space on the selected field, the default button, the selection colours, the order text OK
// gives and Cancel keeps; the row spacing and its default box.
#include "controls/FlexHeaderDlg.h"

#include "controls/ControlsModule.h"
#include "controls/RowSpaceDlg.h"
#include "controls/tests/DialogDrive.h"

#include <string>
#include <vector>

namespace
{
using CHeaderDlg = CDrivenDialog<CFlexHeaderDlg>;
using CSpaceDlg = CDrivenDialog<CRowSpaceDlg>;

const char* kFields = "17:名称,682:代码,99:数量";

// The tree as "name+" (shown) / "name-" (hidden), in tree order.
std::string TreeText(CFlexHeaderDlg& d)
{
    std::string s;
    for (HTREEITEM it = d.m_tree.GetRootItem(); it; it = d.m_tree.GetNextSiblingItem(it))
    {
        TVITEM tv{};
        tv.mask = TVIF_IMAGE;
        tv.hItem = it;
        d.m_tree.GetItem(&tv);
        if (!s.empty())
            s += ",";
        s += std::string(d.m_tree.GetItemText(it)) + (tv.iImage == 1 ? "+" : "-");
    }
    return s;
}

HTREEITEM NthItem(CFlexHeaderDlg& d, int n)
{
    HTREEITEM it = d.m_tree.GetRootItem();
    while (it && n-- > 0)
        it = d.m_tree.GetNextSiblingItem(it);
    return it;
}

// Clicks the image of an item (the point left of its label that the tree
// calls its icon).
void ClickImage(CFlexHeaderDlg& d, HTREEITEM it)
{
    RECT label;
    ASSERT_TRUE(d.m_tree.GetItemRect(it, &label, TRUE));
    int y = (label.top + label.bottom) / 2;
    for (int x = label.left - 1; x >= 0; --x)
    {
        UINT flags = 0;
        if (d.m_tree.HitTest(CPoint(x, y), &flags) == it && (flags & TVHT_ONITEMICON))
        {
            uitest::Click(d.m_tree.m_hWnd, x - 2, y);
            uitest::Pump(d.m_hWnd);
            return;
        }
    }
    FAIL() << "no image left of the label";
}

void Select(CFlexHeaderDlg& d, int n)
{
    d.m_tree.SelectItem(NthItem(d, n));
    uitest::Pump(d.m_hWnd); // the buttons follow before the next message
}

TEST(FlexHeaderDlg, FillsTheTreeFromTheOrder)
{
    FormTestApp();
    struct Case
    {
        const char* order;
        const char* tree;
        const char* ok; // the order OK gives back unchanged
    } cases[] = {
        {"682,17", "代码+,名称+,数量-", "682,17"},
        {"682:90,99:120,", "代码+,数量+,名称-", "682,99"},
        // An identity the field list lacks is skipped; the rest follow hidden.
        {"5,682", "代码+,名称-,数量-", "682"},
        // An order that names nothing shows every field, in field-list order.
        {"", "名称+,代码+,数量+", "17,682,99"},
        {"5,x,:3", "名称+,代码+,数量+", "17,682,99"},
        // A field appears once.
        {"99,99,17", "数量+,名称+,代码-", "99,17"},
    };
    for (const Case& c : cases)
    {
        CHeaderDlg dlg;
        dlg.m_strOrder = c.order;
        dlg.m_strFieldList = kFields;
        std::string tree;
        dlg.steps = [&](CHeaderDlg& d)
        {
            tree = TreeText(d);
            d.Press(IDOK);
        };
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.order;
        EXPECT_EQ(tree, c.tree) << c.order;
        EXPECT_STREQ(dlg.m_strOrder, c.ok) << c.order;
    }
}

TEST(FlexHeaderDlg, MovingTogglingAndTheDefault)
{
    FormTestApp();
    HINSTANCE before = AfxGetResourceHandle();
    CHeaderDlg dlg;
    dlg.m_strOrder = "682,17";
    dlg.m_strFieldList = kFields;
    dlg.steps = [&](CHeaderDlg& d)
    {
        EXPECT_EQ(AfxGetResourceHandle(), ControlsModule());
        EXPECT_EQ(d.m_tree.GetItemHeight(), 18);
        Select(d, 0);
        EXPECT_FALSE(::IsWindowEnabled(d.Item(IDC_HEADER_UP))); // nothing above the first
        EXPECT_TRUE(::IsWindowEnabled(d.Item(IDC_HEADER_DOWN)));
        d.Press(IDC_HEADER_DOWN);
        EXPECT_EQ(TreeText(d), "名称+,代码+,数量-");
        EXPECT_EQ(d.m_tree.GetSelectedItem(), NthItem(d, 1)); // the selection moved with it
        d.Press(IDC_HEADER_DOWN);
        EXPECT_EQ(TreeText(d), "名称+,数量-,代码+");
        EXPECT_TRUE(::IsWindowEnabled(d.Item(IDC_HEADER_UP)));
        EXPECT_FALSE(::IsWindowEnabled(d.Item(IDC_HEADER_DOWN))); // nothing below the last
        d.Press(IDC_HEADER_UP);
        EXPECT_EQ(TreeText(d), "名称+,代码+,数量-");

        ClickImage(d, NthItem(d, 2));
        EXPECT_EQ(TreeText(d), "名称+,代码+,数量+");
        ClickImage(d, NthItem(d, 0));
        EXPECT_EQ(TreeText(d), "名称-,代码+,数量+");
        // A click on the label selects but does not toggle.
        RECT label;
        d.m_tree.GetItemRect(NthItem(d, 1), &label, TRUE);
        uitest::Click(d.m_tree.m_hWnd, label.left + 3, (label.top + label.bottom) / 2);
        uitest::Pump(d.m_hWnd);
        EXPECT_EQ(TreeText(d), "名称-,代码+,数量+");
        EXPECT_EQ(d.m_tree.GetSelectedItem(), NthItem(d, 1));

        d.Press(IDC_HEADER_DEFAULT);
        EXPECT_EQ(TreeText(d), "名称+,代码+,数量+");
        ClickImage(d, NthItem(d, 1));
        d.Press(IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_STREQ(dlg.m_strOrder, "17,99");
    EXPECT_EQ(AfxGetResourceHandle(), before); // given back with the window
}

TEST(FlexHeaderDlg, EverythingUncheckedGivesAnEmptyOrderAndCancelKeepsIt)
{
    FormTestApp();
    for (int ok : {1, 0})
    {
        CHeaderDlg dlg;
        dlg.m_strOrder = "682,17";
        dlg.m_strFieldList = kFields;
        dlg.steps = [&](CHeaderDlg& d)
        {
            ClickImage(d, NthItem(d, 0));
            ClickImage(d, NthItem(d, 1));
            EXPECT_EQ(TreeText(d), "代码-,名称-,数量-");
            d.Press(ok ? IDOK : IDCANCEL);
        };
        EXPECT_EQ(dlg.DoModal(), ok ? IDOK : IDCANCEL);
        EXPECT_STREQ(dlg.m_strOrder, ok ? "" : "682,17");
    }
}

TEST(FlexHeaderDlg, SpaceTicksAndClearsTheSelectedFieldFromTheKeyboard)
{
    FormTestApp();
    CHeaderDlg dlg;
    dlg.m_strOrder = "682,17";
    dlg.m_strFieldList = kFields;
    std::vector<std::string> trees;
    HWND focusAfter = nullptr, tree = nullptr;
    dlg.steps = [&](CHeaderDlg& d)
    {
        // Through the thread's message filter, as the modal loop takes keys.
        auto press = [&](int key)
        {
            uitest::TypeKey(d.m_tree.m_hWnd, key);
            uitest::Pump();
            trees.push_back(TreeText(d));
        };
        d.m_tree.SetFocus();
        Select(d, 0);
        press(Qt::Key_Space); // 代码 off
        press(Qt::Key_Down);  // to 名称, nothing ticked
        press(Qt::Key_Space); // 名称 off
        press(Qt::Key_Down);
        press(Qt::Key_Space); // 数量 on
        press(Qt::Key_Up);
        press(Qt::Key_Space); // 名称 on again
        focusAfter = ::GetFocus();
        tree = d.m_tree.m_hWnd;
        d.Press(IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(trees, (std::vector<std::string>{"代码-,名称+,数量-", "代码-,名称+,数量-", "代码-,名称-,数量-",
                                               "代码-,名称-,数量-", "代码-,名称-,数量+", "代码-,名称-,数量+",
                                               "代码-,名称+,数量+"}));
    EXPECT_EQ(focusAfter, tree) << "Space leaves the focus in the tree";
    EXPECT_STREQ(dlg.m_strOrder, "17,99");
}

TEST(FlexHeaderDlg, SelectedItemColours)
{
    FormTestApp();
    CHeaderDlg dlg;
    dlg.m_strFieldList = kFields;
    dlg.steps = [&](CHeaderDlg& d)
    {
        Select(d, 1);
        ::SetFocus(d.m_tree.m_hWnd);
        QImage img = uitest::RenderWindow(d.m_tree.m_hWnd);
        RECT sel, other;
        d.m_tree.GetItemRect(NthItem(d, 1), &sel, TRUE);
        d.m_tree.GetItemRect(NthItem(d, 2), &other, TRUE);
        // Background pixels of the labels: the right end, past any glyph.
        QRgb s = img.pixel(sel.right - 2, sel.top + 1);
        QRgb o = img.pixel(other.right - 2, other.top + 1);
        EXPECT_EQ(qRed(s), 101);
        EXPECT_EQ(qGreen(s), 49);
        EXPECT_EQ(qBlue(s), 154);
        EXPECT_EQ(qRed(o), 255);
        EXPECT_EQ(qGreen(o), 240);
        EXPECT_EQ(qBlue(o), 194);
        d.Press(IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(RowSpaceDlg, SpacingAndDefaultBox)
{
    FormTestApp();
    struct Case
    {
        bool check;
        int button;
        int space, asDefault;
    } cases[] = {{true, IDOK, 12, 1}, {false, IDOK, 12, 0}, {true, IDCANCEL, 5, 0}};
    for (const Case& c : cases)
    {
        CSpaceDlg dlg;
        dlg.m_nRowSpace = 5;
        std::string shown;
        dlg.steps = [&](CSpaceDlg& d)
        {
            shown = WindowText(d.Item(IDC_ROWSPACE_EDIT));
            EXPECT_EQ(d.m_edit.GetEditStyle() & FES_NONEGATIVE, (DWORD)FES_NONEGATIVE);
            ::SetWindowText(d.Item(IDC_ROWSPACE_EDIT), "12");
            if (c.check)
            {
                RECT r;
                ::GetClientRect(d.Item(IDC_ROWSPACE_DEFAULT), &r);
                uitest::Click(d.Item(IDC_ROWSPACE_DEFAULT), 5, r.bottom / 2);
                uitest::Pump(d.m_hWnd);
            }
            d.Press(c.button);
        };
        EXPECT_EQ(dlg.DoModal(), c.button);
        EXPECT_EQ(shown, "5");
        EXPECT_EQ(dlg.m_nRowSpace, c.space);
        EXPECT_EQ(dlg.m_bAsDefault, c.asDefault);
    }
}
} // namespace
