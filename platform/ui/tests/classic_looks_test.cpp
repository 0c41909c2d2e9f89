// The classic look, checked by pixels: the sunken edge of a dialog's edits,
// combo boxes and the date picker, the etched group box line, the tabs'
// corners and the selected tab joining its page, the tree's lines, and the
// caption of an active child window.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
COLORREF Pixel(const QImage& img, int x, int y)
{
    QRgb c = img.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

DialogItemTemplate Item(const char* cls, const char* text, int id, DWORD style, RECT r)
{
    DialogItemTemplate it;
    it.className = cls;
    it.text = text;
    it.id = id;
    it.style = WS_CHILD | WS_VISIBLE | style;
    it.rect = r;
    return it;
}

// A shown dialog of one or more controls, pictured as a whole.
struct Shown
{
    HWND dlg;
    explicit Shown(std::vector<DialogItemTemplate> items)
    {
        DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE;
        t.rect = RECT{0, 0, 200, 120};
        t.fontFace = "宋体";
        t.fontSize = 9;
        t.items = std::move(items);
        dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
    }
    ~Shown() { DestroyWindow(dlg); }
    // The control's picture, its frame included.
    QImage Of(int id) { return uitest::RenderWindow(GetDlgItem(dlg, id)); }
};

// A sunken edge: shadow over dark shadow at the top left, white over light
// at the bottom right.
void ExpectSunken(const QImage& img, const char* what)
{
    int w = img.width(), h = img.height();
    EXPECT_EQ(Pixel(img, w / 2, 0), GetSysColor(COLOR_3DSHADOW)) << what;
    EXPECT_EQ(Pixel(img, w / 2, 1), GetSysColor(COLOR_3DDKSHADOW)) << what;
    EXPECT_EQ(Pixel(img, 0, h / 2), GetSysColor(COLOR_3DSHADOW)) << what;
    EXPECT_EQ(Pixel(img, w / 2, h - 1), GetSysColor(COLOR_3DHILIGHT)) << what;
    EXPECT_EQ(Pixel(img, w / 2, h - 2), GetSysColor(COLOR_3DLIGHT)) << what;
}

TEST(ClassicLooks, EditsCombosAndPickersInDialogsAreSunken)
{
    Shown d({Item("EDIT", "12", 10, WS_BORDER | WS_TABSTOP, RECT{5, 5, 80, 17}),
             Item("COMBOBOX", "", 11, CBS_DROPDOWNLIST | WS_VSCROLL, RECT{5, 25, 80, 80}),
             Item("COMBOBOX", "", 12, CBS_DROPDOWN, RECT{90, 25, 160, 80}),
             Item(DATETIMEPICK_CLASS, "", 13, 0, RECT{5, 45, 80, 59})});
    ASSERT_TRUE(d.dlg);
    HWND edit = GetDlgItem(d.dlg, 10);
    // The dialog turns the plain border into the client edge.
    EXPECT_FALSE(GetWindowLong(edit, GWL_STYLE) & WS_BORDER);
    EXPECT_TRUE(GetWindowLong(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    ExpectSunken(d.Of(10), "edit");
    EXPECT_TRUE(GetWindowLong(GetDlgItem(d.dlg, 13), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    ExpectSunken(d.Of(13), "date picker");
    for (int id : {11, 12})
    {
        QImage img = d.Of(id);
        int w = img.width();
        EXPECT_EQ(Pixel(img, 1, 1), GetSysColor(COLOR_3DDKSHADOW)) << id;
        EXPECT_EQ(Pixel(img, 0, 2), GetSysColor(COLOR_3DSHADOW)) << id;
        // The button sits inside the frame: its raised white edge two pixels
        // in from the top and the right.
        EXPECT_EQ(Pixel(img, w - 1, 5), GetSysColor(COLOR_3DHILIGHT)) << id;
        EXPECT_EQ(Pixel(img, w - 2, 5), GetSysColor(COLOR_3DLIGHT)) << id;
        EXPECT_EQ(Pixel(img, w - 10, 2), GetSysColor(COLOR_3DLIGHT)) << id;
    }
}

TEST(ClassicLooks, TheGroupBoxLineIsEtchedDarkOverWhite)
{
    Shown d({Item("BUTTON", "组", 10, BS_GROUPBOX, RECT{5, 5, 150, 80})});
    QImage img = d.Of(10);
    TEXTMETRIC tm{};
    HDC dc = GetDC(GetDlgItem(d.dlg, 10));
    SelectObject(dc, (HFONT)SendMessage(d.dlg, WM_GETFONT, 0, 0));
    GetTextMetrics(dc, &tm);
    ReleaseDC(GetDlgItem(d.dlg, 10), dc);
    int top = tm.tmHeight / 2, x = img.width() / 2;
    EXPECT_EQ(Pixel(img, x, top), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(Pixel(img, x, top + 1), GetSysColor(COLOR_3DHILIGHT));
    // The left line likewise, and the bottom one dark over white.
    EXPECT_EQ(Pixel(img, 0, img.height() / 2), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(Pixel(img, 1, img.height() / 2), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(Pixel(img, x, img.height() - 2), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(Pixel(img, x, img.height() - 1), GetSysColor(COLOR_3DHILIGHT));
}

TEST(ClassicLooks, TabsHaveCutCornersAndTheSelectedOneJoinsItsPage)
{
    HWND parent = CreateWindowEx(0, "#32770", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND tab = CreateWindowEx(0, WC_TABCONTROL, "", WS_CHILD | WS_VISIBLE, 0, 0, 280, 150, parent, (HMENU)1,
                              nullptr, nullptr);
    TCITEM ti{};
    ti.mask = TCIF_TEXT;
    for (const char* t : {"委托", "撤单", "查询"})
    {
        ti.pszText = (LPSTR)t;
        SendMessage(tab, TCM_INSERTITEM, SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), (LPARAM)&ti);
    }
    SendMessage(tab, TCM_SETCURSEL, 2, 0); // not next to tab 0: it overlaps its neighbours
    QImage img = uitest::RenderWindow(tab);
    RECT other, sel, page;
    SendMessage(tab, TCM_GETITEMRECT, 0, (LPARAM)&other);
    SendMessage(tab, TCM_GETITEMRECT, 2, (LPARAM)&sel);
    GetClientRect(tab, &page);
    SendMessage(tab, TCM_ADJUSTRECT, FALSE, (LPARAM)&page);
    int pageTop = page.top - 2; // the page's raised edge
    // An unselected tab: the corner pixel cut, the diagonal and the top white.
    EXPECT_EQ(Pixel(img, other.left, other.top), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(Pixel(img, other.left + 1, other.top + 1), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(Pixel(img, other.left + 4, other.top), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(Pixel(img, other.left, other.top + 4), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(Pixel(img, other.right - 1, other.top + 4), GetSysColor(COLOR_3DDKSHADOW));
    // The page's top edge runs white under the unselected tab and gives way
    // under the selected one.
    int mid = (sel.left + sel.right) / 2;
    EXPECT_EQ(Pixel(img, (other.left + other.right) / 2, pageTop), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(Pixel(img, mid, pageTop), GetSysColor(COLOR_3DFACE));
    // The selected tab stands higher than the others.
    EXPECT_EQ(Pixel(img, mid, sel.top), GetSysColor(COLOR_3DHILIGHT));
    DestroyWindow(parent);
}

TEST(ClassicLooks, TreeLinesReachTheRootOnlyWithLinesAtRoot)
{
    HWND parent = CreateWindowEx(0, "#32770", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    for (DWORD style : {(DWORD)(TVS_HASLINES | TVS_LINESATROOT), (DWORD)TVS_HASLINES, (DWORD)0})
    {
        HWND tree = CreateWindowEx(0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | style, 0, 0, 200,
                                   150, parent, (HMENU)1, nullptr, nullptr);
        TVINSERTSTRUCT is{};
        is.hInsertAfter = TVI_LAST;
        is.item.mask = TVIF_TEXT;
        is.item.pszText = (LPSTR)"根一";
        HTREEITEM a = (HTREEITEM)SendMessage(tree, TVM_INSERTITEM, 0, (LPARAM)&is);
        is.item.pszText = (LPSTR)"根二";
        SendMessage(tree, TVM_INSERTITEM, 0, (LPARAM)&is);
        is.hParent = a;
        is.item.pszText = (LPSTR)"子";
        SendMessage(tree, TVM_INSERTITEM, 0, (LPARAM)&is);
        SendMessage(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)a);
        QImage img = uitest::RenderWindow(tree);
        RECT child, root;
        auto labelOf = [&](HTREEITEM it, RECT* r)
        {
            *(HTREEITEM*)r = it;
            SendMessage(tree, TVM_GETITEMRECT, TRUE, (LPARAM)r);
        };
        labelOf((HTREEITEM)SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)a), &child);
        labelOf(a, &root);
        int indent = (int)SendMessage(tree, TVM_GETINDENT, 0, 0);
        // Count the dotted pixels in the column left of each label.
        auto dotsLeftOf = [&](const RECT& label)
        {
            int n = 0;
            for (int y = label.top; y < label.bottom; ++y)
                for (int x = std::max(0, (int)label.left - indent); x < label.left; ++x)
                    n += Pixel(img, x, y) == GetSysColor(COLOR_BTNSHADOW);
            return n;
        };
        bool lines = style & TVS_HASLINES;
        bool atRoot = style & TVS_LINESATROOT;
        EXPECT_EQ(dotsLeftOf(child) > 4, lines) << style;
        // The root rows' column holds the expand button's grey frame too:
        // lines add to it only at the root.
        int rootDots = dotsLeftOf(root);
        if (atRoot)
            EXPECT_GT(rootDots, 16) << style;
        else
            EXPECT_LE(rootDots, 16) << style;
        DestroyWindow(tree);
    }
    DestroyWindow(parent);
}

TEST(ClassicLooks, AChildCaptionFollowsItsActivation)
{
    HWND top = CreateWindowEx(0, "#32770", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                              nullptr);
    SetActiveWindow(top);
    HWND child = CreateWindowEx(0, "#32770", "子窗口", WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, 10, 10,
                                200, 120, top, (HMENU)1, nullptr, nullptr);
    for (BOOL active : {TRUE, FALSE, TRUE})
    {
        SendMessage(child, WM_NCACTIVATE, active, 0);
        QImage img = uitest::RenderWindow(child);
        // Just right of the frame, in the caption's first column.
        EXPECT_EQ(Pixel(img, 5, 8), GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION)) << active;
    }
    DestroyWindow(top);
}
} // namespace
