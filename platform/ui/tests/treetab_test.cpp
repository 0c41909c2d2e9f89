// Tree view and tab control as the tri-state tree and the flat tab bar use
// them: state images stored in the item state and found by hit tests, the
// selection notifications, tab bookkeeping with image removal, and a row of
// tabs wider than its control scrolled by its arrows and the arrow keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/gdi/ImageList.h"

namespace
{
std::vector<UINT>* g_codes = nullptr;
LRESULT g_refuseSelChanging = 0;

LRESULT CALLBACK Parent(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_NOTIFY && g_codes)
    {
        UINT code = ((NMHDR*)lp)->code;
        g_codes->push_back(code);
        if (code == TCN_SELCHANGING)
            return g_refuseSelChanging;
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

HWND MakeParent()
{
    static bool done = false;
    if (!done)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = &Parent;
        wc.lpszClassName = "TreeTabParent";
        RegisterClass(&wc);
        done = true;
    }
    return CreateWindowEx(0, "TreeTabParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr,
                          nullptr, nullptr, nullptr);
}

bool Has(const std::vector<UINT>& v, UINT code)
{
    return std::find(v.begin(), v.end(), code) != v.end();
}
} // namespace

TEST(TreeView, StateImagesAndHitTests)
{
    std::vector<UINT> codes;
    g_codes = &codes;
    HWND parent = MakeParent();
    HWND h =
        CreateWindowEx(0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                       0, 0, 200, 200, parent, (HMENU)5, nullptr, nullptr);
    CTreeCtrl* tree = (CTreeCtrl*)CWnd::FromHandle(h);
    CImageList states;
    ASSERT_TRUE(states.Create(15, 15, ILC_COLOR24 | ILC_MASK, 4, 0));
    ImageList_SetImageCount(states.GetSafeHandle(), 4);
    tree->SetImageList(&states, TVSIL_STATE);
    HTREEITEM root = tree->InsertItem("全部");
    HTREEITEM a = tree->InsertItem("甲", root);
    HTREEITEM b = tree->InsertItem("乙", root);
    EXPECT_EQ(tree->GetCount(), 3u);
    EXPECT_EQ(tree->GetRootItem(), root);
    EXPECT_EQ(tree->GetChildItem(root), a);
    EXPECT_EQ(tree->GetNextSiblingItem(a), b);
    EXPECT_EQ(tree->GetParentItem(b), root);
    EXPECT_EQ(tree->GetNextSiblingItem(b), nullptr);
    // A check value v is kept as state image v + 1; none reads as 0.
    EXPECT_EQ(tree->GetItemState(a, TVIS_STATEIMAGEMASK) >> 12, 0u);
    tree->SetItemState(a, INDEXTOSTATEIMAGEMASK(2), TVIS_STATEIMAGEMASK);
    EXPECT_EQ(tree->GetItemState(a, TVIS_STATEIMAGEMASK) >> 12, 2u);
    tree->Expand(root, TVE_EXPAND);
    // Hit tests over the parts of the second row: state image, label, indent.
    CRect row;
    ASSERT_TRUE(tree->GetItemRect(a, &row, FALSE));
    CRect label;
    ASSERT_TRUE(tree->GetItemRect(a, &label, TRUE));
    UINT flags = 0;
    int y = row.top + row.Height() / 2;
    EXPECT_EQ(tree->HitTest(CPoint(label.left - 8, y), &flags), a);
    EXPECT_EQ(flags, (UINT)TVHT_ONITEMSTATEICON);
    EXPECT_EQ(tree->HitTest(CPoint(label.left + 3, y), &flags), a);
    EXPECT_EQ(flags, (UINT)TVHT_ONITEMLABEL);
    EXPECT_EQ(tree->HitTest(CPoint(2, y), &flags), a);
    EXPECT_EQ(flags, (UINT)TVHT_ONITEMINDENT);
    EXPECT_EQ(tree->HitTest(CPoint(10, 190), &flags), nullptr);
    EXPECT_EQ(flags, (UINT)TVHT_NOWHERE);
    // A click on a label selects it, and the parent hears of it.
    codes.clear();
    uitest::Click(h, label.left + 3, y);
    uitest::Pump();
    EXPECT_EQ(tree->GetSelectedItem(), a);
    EXPECT_TRUE(Has(codes, TVN_SELCHANGED));
    EXPECT_TRUE(Has(codes, NM_CLICK));
    // Collapsing hides the children from hit tests.
    tree->Expand(root, TVE_COLLAPSE);
    EXPECT_EQ(tree->HitTest(CPoint(label.left + 3, y), &flags), nullptr);
    tree->DeleteItem(root);
    EXPECT_EQ(tree->GetCount(), 0u);
    DestroyWindow(parent);
    g_codes = nullptr;
}

TEST(TabControl, ItemBookkeepingAndImageRemoval)
{
    std::vector<UINT> codes;
    g_codes = &codes;
    HWND parent = MakeParent();
    HWND h = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE | TCS_BUTTONS, 0, 0, 280,
                            60, parent, (HMENU)6, nullptr, nullptr);
    CTabCtrl* tab = (CTabCtrl*)CWnd::FromHandle(h);
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 0));
    ImageList_SetImageCount(images.GetSafeHandle(), 3);
    tab->SetImageList(&images);
    const char* names[] = {"委托", "成交", "持仓"};
    for (int i = 0; i < 3; ++i)
    {
        TCITEM it{};
        it.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
        it.pszText = (LPSTR)names[i];
        it.iImage = i;
        it.lParam = 100 + i;
        EXPECT_EQ(tab->InsertItem(i, &it), i);
    }
    EXPECT_EQ(tab->GetItemCount(), 3);
    EXPECT_EQ(tab->GetCurSel(), 0);
    // Removing image 1: the tab that showed it shows none, the one after
    // keeps its picture at index 1.
    tab->RemoveImage(1);
    EXPECT_EQ(ImageList_GetImageCount(images.GetSafeHandle()), 2);
    int expect[] = {0, -1, 1};
    for (int i = 0; i < 3; ++i)
    {
        TCITEM it{};
        it.mask = TCIF_IMAGE | TCIF_PARAM;
        tab->GetItem(i, &it);
        EXPECT_EQ(it.iImage, expect[i]) << i;
        EXPECT_EQ(it.lParam, 100 + i);
    }
    // Fixed item size and rectangles side by side.
    tab->SetItemSize(CSize(60, 20));
    CRect r0, r1;
    tab->GetItemRect(0, &r0);
    tab->GetItemRect(1, &r1);
    EXPECT_GT(r1.left, r0.left);
    // A click on a tab: TCN_SELCHANGING may refuse it, else TCN_SELCHANGE.
    g_refuseSelChanging = 1;
    uitest::Click(h, r1.left + 5, r1.top + 5);
    uitest::Pump();
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_FALSE(Has(codes, TCN_SELCHANGE));
    g_refuseSelChanging = 0;
    uitest::Click(h, r1.left + 6, r1.top + 6);
    uitest::Pump();
    EXPECT_EQ(tab->GetCurSel(), 1);
    EXPECT_TRUE(Has(codes, TCN_SELCHANGE));
    // SetCurSel tells nobody; deleting before the selection moves it.
    codes.clear();
    tab->SetCurSel(2);
    EXPECT_FALSE(Has(codes, TCN_SELCHANGE));
    tab->DeleteItem(0);
    EXPECT_EQ(tab->GetCurSel(), 1);
    char text[16];
    TCITEM it{};
    it.mask = TCIF_TEXT;
    it.pszText = text;
    it.cchTextMax = sizeof(text);
    tab->GetItem(1, &it);
    EXPECT_EQ(std::string(text), "持仓");
    DestroyWindow(parent);
    g_codes = nullptr;
}

TEST(TabControl, RowWiderThanTheControlScrolls)
{
    std::vector<UINT> codes;
    g_codes = &codes;
    HWND parent = MakeParent();
    HWND h = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 80, parent, (HMENU)6, nullptr,
                            nullptr);
    CTabCtrl* tab = (CTabCtrl*)CWnd::FromHandle(h);
    auto rect = [&](int i) {
        CRect r;
        tab->GetItemRect(i, &r);
        return r;
    };
    TCITEM it{};
    it.mask = TCIF_TEXT;
    it.pszText = (LPSTR) "历史成交";
    tab->InsertItem(0, &it);
    tab->InsertItem(1, &it);
    // Two tabs fit: no arrows.
    EXPECT_EQ(GetDlgItem(h, 1), nullptr);
    for (int i = 2; i < 8; ++i)
        tab->InsertItem(i, &it);
    HWND arrows = GetDlgItem(h, 1);
    ASSERT_NE(arrows, nullptr) << "eight tabs overflow 200 pixels";
    char cls[32] = {};
    GetClassName(arrows, cls, sizeof cls);
    EXPECT_STREQ(cls, UPDOWN_CLASS);
    CRect client, a;
    GetClientRect(h, &client);
    GetWindowRect(arrows, &a);
    ScreenToClient(h, (POINT*)&a.left);
    ScreenToClient(h, (POINT*)&a.right);
    EXPECT_EQ(a.right, client.right) << "the arrows stand at the row's right end";
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(rect(0).left, 2);
    EXPECT_GT(rect(7).left, client.right);

    // The right arrow: the second tab comes first, the first goes left.
    uitest::Click(arrows, a.Width() * 3 / 4, a.Height() / 2);
    uitest::Pump();
    EXPECT_EQ(rect(1).left, 2);
    EXPECT_LE(rect(0).right, 2);
    EXPECT_EQ(tab->GetCurSel(), 0) << "scrolling chooses nothing";
    EXPECT_TRUE(codes.empty());
    // A click on a shown tab after scrolling chooses that tab.
    uitest::Click(h, rect(2).CenterPoint().x, rect(2).CenterPoint().y);
    uitest::Pump();
    EXPECT_EQ(tab->GetCurSel(), 2);
    EXPECT_TRUE(Has(codes, TCN_SELCHANGE));
    // The arrows go no further than showing the last tab whole.
    for (int i = 0; i < 10; ++i)
    {
        uitest::Click(arrows, a.Width() * 3 / 4, a.Height() / 2);
        uitest::Pump();
    }
    EXPECT_LE(rect(7).right, a.left) << "the last tab is shown beside the arrows";
    EXPECT_LT(rect(6).left, a.left);
    // The left arrow scrolls back.
    for (int i = 0; i < 10; ++i)
    {
        uitest::Click(arrows, a.Width() / 4, a.Height() / 2);
        uitest::Pump();
    }
    EXPECT_EQ(rect(0).left, 2);

    // Right and Left choose the next and the previous tab and bring it
    // into view; TCN_SELCHANGING may refuse.
    SetFocus(h);
    codes.clear();
    for (int i = 0; i < 5; ++i)
        uitest::TypeKey(h, Qt::Key_Right);
    uitest::Pump();
    EXPECT_EQ(tab->GetCurSel(), 7);
    EXPECT_LE(rect(7).right, a.left);
    EXPECT_GE(rect(7).left, 2);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), (UINT)TCN_SELCHANGE), 5);
    uitest::TypeKey(h, Qt::Key_Right); // nothing beyond the last tab
    uitest::Pump();
    EXPECT_EQ(tab->GetCurSel(), 7);
    g_refuseSelChanging = 1;
    uitest::TypeKey(h, Qt::Key_Left);
    uitest::Pump();
    EXPECT_EQ(tab->GetCurSel(), 7);
    g_refuseSelChanging = 0;
    for (int i = 0; i < 7; ++i)
        uitest::TypeKey(h, Qt::Key_Left);
    uitest::Pump();
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_EQ(rect(0).left, 2);

    // A wider control that holds every tab loses its arrows.
    tab->SetCurSel(7);
    uitest::TypeKey(h, Qt::Key_Left);
    uitest::Pump();
    MoveWindow(h, 0, 0, 1000, 80, TRUE);
    EXPECT_EQ(GetDlgItem(h, 1), nullptr);
    EXPECT_EQ(rect(0).left, 2);
    DestroyWindow(parent);
    g_codes = nullptr;
}

TEST(TabControl, DebugScroll)
{
    HWND parent = MakeParent();
    HWND h = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 80, parent, (HMENU)6, nullptr,
                            nullptr);
    CTabCtrl* tab = (CTabCtrl*)CWnd::FromHandle(h);
    TCITEM it{};
    it.mask = TCIF_TEXT;
    it.pszText = (LPSTR) "历史成交";
    for (int i = 0; i < 8; ++i)
        tab->InsertItem(i, &it);
    HWND arrows = GetDlgItem(h, 1);
    auto first = [&] { for (int i = 0; i < 8; ++i) { CRect r; tab->GetItemRect(i, &r); if (r.left >= 2) return i; } return -1; };
    for (int k = 0; k < 10; ++k) { uitest::Click(arrows, 32, 9); uitest::Pump(); printf("R %d\n", first()); }
    for (int k = 0; k < 10; ++k) { uitest::Click(arrows, 4, 9); uitest::Pump(); printf("L %d\n", first()); }
    for (int k = 0; k < 10; ++k) { uitest::Click(arrows, 32, 9); uitest::Pump(); printf("R %d\n", first()); }
    DestroyWindow(parent);
}
