// The record list's looks that depend on how a row is selected and which
// style bits are set (frame, selection background and text colours, the
// text-colour functor, hyperlinks in selected rows), the view font taken
// from the parent window, the context menu's parent items, the profile's
// attributes at binding and nothing stored without a profile, and the .dbf
// export's reports.
#include "controls/FlexListCtrl.h"
#include "controls/tests/FlexListTest.h"
#include "controls/tests/GridTest.h"
#include "controls/tests/StoreTest.h"
#include "records/Configure.h"
#include "tests/support/TestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
const DWORD kNone = 0xFFFFFFFF;
const DWORD kPlainStyle = FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR;

RECT CellRect(CFlexListCtrl& l, int row, int col)
{
    CRect r;
    l.GetSubItemRect(row, col, LVIR_BOUNDS, r);
    if (col == 0)
        r.right = r.left + l.GetColumnWidth(0);
    // Inside the frame and the grid lines.
    return RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

// The longest horizontal run of one ink family in a cell: an underline
// runs under the whole text, a glyph's strokes are short.
int LongestRun(const QImage& img, const RECT& r, bool (*is)(COLORREF))
{
    int best = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left, run = 0; x < r.right; ++x)
        {
            run = is(Pixel(img, x, y)) ? run + 1 : 0;
            best = std::max(best, run);
        }
    return best;
}

bool Near(COLORREF a, COLORREF b)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= 8 &&
           std::abs(GetGValue(a) - GetGValue(b)) <= 8 && std::abs(GetBValue(a) - GetBValue(b)) <= 8;
}

struct LooksList : ListFixture
{
    CFixRecord rec;
    explicit LooksList(DWORD style = kPlainStyle) : ListFixture(style)
    {
        FillOrders(rec);
        list.SetRecord(&rec, "", 0, 0);
        list.SetExtendedStyle(0); // no grid lines
    }
    LRESULT Command(WPARAM c, LPARAM v) { return list.SendMessage(WM_GRIDCOMMAND, c, v); }
};

// Red for the volume field, the default for every other one.
DWORD RedVolume(CFixRecord* record, int, int field, long)
{
    return record && field == record->FindIndex(38) ? RGB(255, 0, 0) : kNone;
}
} // namespace

// ---- selected rows ----

// Row 2 selected and focused (or focused only) in the focused list, or
// selected while another window has the focus: its frame, the selection
// background and the text colour, as the style bits allow.
TEST(FlexListLooks, SelectedRowFrameBackgroundAndTextFollowTheStateAndStyle)
{
    const COLORREF kSolid = RGB(200, 255, 200);
    struct Case
    {
        const char* name;
        DWORD style;
        bool listFocused;
        bool rowSelected; // else focused only
        DWORD selBk;      // commands 5 and 7
        DWORD frame;      // at the row's left edge; kNone: no frame
        DWORD bottom;     // inside, two pixels above the row's bottom
        bool redText;     // the selected text colour (commands 4 and 6)
    } cases[] = {
        {"focused list", 0, true, true, kNone, 0xCEA27D, 0xFCDBC1, true},
        {"other window focused", 0, false, true, kNone, 0xD8D8D8, 0xE6E6E6, true},
        {"focused row not selected", 0, true, false, kNone, 0xCEA27D, 0xFCDBC1, true},
        {"solid selection", 0, true, true, kSolid, 0xCEA27D, kSolid, true},
        {"no frame", FLEXLIST_NOSELFRAME, true, true, kSolid, kSolid, kSolid, true},
        {"normal colours", FLEXLIST_KEEPSELCOLORS, true, true, kSolid, 0xCEA27D, kNone, false},
        {"normal colours, gradient", FLEXLIST_KEEPSELCOLORS, true, true, kNone, 0xCEA27D, kNone,
         false},
        {"normal colours, no frame", FLEXLIST_KEEPSELCOLORS | FLEXLIST_NOSELFRAME, true, true,
         kSolid, kNone, kNone, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LooksList f(kPlainStyle | c.style);
        COLORREF bk = f.list.GetBkColor();
        for (WPARAM cmd : {4, 6})
            f.Command(cmd, RGB(255, 0, 0));
        for (WPARAM cmd : {5, 7})
            f.Command(cmd, (LPARAM)c.selBk);
        f.list.SetActiveItem(2);
        if (!c.rowSelected)
            f.list.SetItemState(2, 0, LVIS_SELECTED);
        if (c.listFocused)
            f.list.SetFocus();
        else
            f.host.SetFocus();
        ASSERT_EQ(::GetFocus() == f.list.m_hWnd, c.listFocused);
        QImage img = Shot(f.list.m_hWnd);
        CRect r;
        f.list.GetItemRect(2, &r, LVIR_BOUNDS);
        int mid = (r.top + r.bottom) / 2;
        // The right end of the name column, away from its text.
        int x = f.list.GetColumnWidth(0) + f.list.GetColumnWidth(1) - 4;
        COLORREF frame = c.frame == kNone ? bk : (COLORREF)c.frame;
        EXPECT_EQ(Pixel(img, r.left, mid), frame) << std::hex << Pixel(img, r.left, mid);
        EXPECT_EQ(Pixel(img, x, r.top), c.frame == kNone ? Pixel(img, x, mid) : frame);
        COLORREF bottom = c.bottom == kNone ? bk : (COLORREF)c.bottom;
        EXPECT_TRUE(Near(Pixel(img, x, r.bottom - 2), bottom))
            << std::hex << Pixel(img, x, r.bottom - 2);
        RECT volume = CellRect(f.list, 2, 2);
        EXPECT_EQ(CountPixels(img, volume, &RedInk) > 5, c.redText);
        EXPECT_EQ(CountPixels(img, volume, &DarkInk) > 5, !c.redText);
        // The row above keeps its plain look.
        CRect above;
        f.list.GetItemRect(1, &above, LVIR_BOUNDS);
        EXPECT_EQ(Pixel(img, above.left, (above.top + above.bottom) / 2), bk);
    }
}

// The text-colour functor decides a record cell's colour in a selected row
// too: its colour over the selected text colour, and its "default" (-1)
// the row's own colour.
TEST(FlexListLooks, TextColourFunctorHasTheLastWordInSelectedRows)
{
    LooksList f;
    f.Command(6, RGB(0, 0, 255));
    f.Command(7, RGB(255, 255, 200));
    f.list.SetFieldTextColor(&RedVolume, 0);
    f.list.SetActiveItem(2);
    f.list.SetFocus();
    QImage img = Shot(f.list.m_hWnd);
    for (int row : {1, 2})
    {
        SCOPED_TRACE(row);
        RECT volume = CellRect(f.list, row, 2), price = CellRect(f.list, row, 3);
        EXPECT_GT(CountPixels(img, volume, &RedInk), 5);
        EXPECT_EQ(CountPixels(img, volume, &BlueInk), 0);
        EXPECT_GT(CountPixels(img, price, &DarkInk), 5);
        EXPECT_EQ(CountPixels(img, price, &BlueInk), 0);
    }
    // Without the functor the selected row shows the selected text colour.
    f.list.SetFieldTextColor(nullptr, 0);
    img = Shot(f.list.m_hWnd);
    EXPECT_GT(CountPixels(img, CellRect(f.list, 2, 2), &BlueInk), 5);
    EXPECT_EQ(CountPixels(img, CellRect(f.list, 2, 2), &RedInk), 0);
    EXPECT_GT(CountPixels(img, CellRect(f.list, 1, 2), &DarkInk), 5);
}

// A hyperlink cell keeps its blue underlined text in the selected row, on
// the gradient and on a solid selection with its own text colour.
TEST(FlexListLooks, HyperlinkInASelectedRowIsStillBlueAndUnderlined)
{
    for (DWORD selBk : {kNone, (DWORD)RGB(200, 255, 200)})
    {
        SCOPED_TRACE(selBk);
        LooksList f;
        f.Command(6, RGB(255, 0, 0));
        f.Command(7, (LPARAM)selBk);
        f.list.SetFieldHyperlink(f.rec.FindIndex(38), 1);
        ASSERT_TRUE(f.list.IsHyperlinkColumn(2));
        f.list.SetActiveItem(2);
        f.list.SetFocus();
        QImage img = Shot(f.list.m_hWnd);
        RECT link = CellRect(f.list, 2, 2), plain = CellRect(f.list, 2, 3);
        EXPECT_GT(CountPixels(img, link, &BlueInk), 5);
        EXPECT_EQ(CountPixels(img, link, &RedInk), 0);
        // "200" is underlined from end to end; a plain number is not.
        EXPECT_GE(LongestRun(img, link, &BlueInk), 12);
        EXPECT_GT(CountPixels(img, plain, &RedInk), 5);
        EXPECT_LT(LongestRun(img, plain, &RedInk), 8);
    }
}

// ---- the view font ----

namespace
{
// A host that can answer WM_GETFONT, append its own item to the list's
// context menu and keep what the list sends it.
class CLooksHost : public CFlexHost
{
public:
    HFONT font = nullptr;
    std::vector<MSG> seen; // WM_INITMENUPOPUP and WM_COMMAND
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_GETFONT && font)
            return (LRESULT)font;
        if (msg == WM_INITMENUPOPUP || (msg == WM_COMMAND && lp))
        {
            MSG m{};
            m.message = msg;
            m.wParam = wp;
            m.lParam = lp;
            seen.push_back(m);
            if (msg == WM_INITMENUPOPUP)
                ::AppendMenu((HMENU)wp, MF_STRING, 201, "刷新");
            return 0;
        }
        return CFlexHost::WindowProc(msg, wp, lp);
    }
};

// The list with the private commands it is sent or posted.
class CSpyList : public CFlexListCtrl
{
public:
    std::vector<std::pair<WPARAM, LPARAM>> commands;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_GRIDCOMMAND)
            commands.emplace_back(wp, lp);
        return CFlexListCtrl::WindowProc(msg, wp, lp);
    }
};

struct HostedList
{
    CLooksHost host;
    CSpyList list;
    static constexpr int kId = 70;
    explicit HostedList(HFONT font = nullptr)
    {
        host.font = font;
        host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 440, 280,
                      nullptr, nullptr);
        list.SetCtrlExStyle(kPlainStyle);
        list.Create(WS_CHILD | WS_VISIBLE | LVS_SHOWSELALWAYS, CRect(0, 0, 400, 240), &host, kId);
    }
    ~HostedList()
    {
        list.SetRecord((CFixRecord*)nullptr, nullptr);
        list.DestroyWindow();
        host.DestroyWindow();
    }
};

LOGFONT FontOf(HFONT font)
{
    LOGFONT lf{};
    ::GetObject(font ? (HGDIOBJ)font : ::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    return lf;
}
} // namespace

// Without a view font of its own (and no "LISTFONT") the list takes its
// parent's font; a parent without one leaves the list's own.
TEST(FlexListLooks, FirstViewFontIsTheParentWindowsFont)
{
    LOGFONT big = FontOf(nullptr);
    big.lfHeight = -23;
    big.lfWeight = FW_BOLD;
    HFONT parentFont = ::CreateFontIndirect(&big);
    ASSERT_NE(parentFont, nullptr);
    {
        HostedList f(parentFont);
        CFixRecord rec;
        FillOrders(rec);
        f.list.SetRecord(&rec, "", 0, 0);
        LOGFONT view{};
        ASSERT_EQ(f.list.GetViewFont(&view), 1);
        EXPECT_EQ(view.lfHeight, -23);
        EXPECT_EQ(view.lfWeight, FW_BOLD);
        EXPECT_STREQ(view.lfFaceName, big.lfFaceName);
        EXPECT_EQ(view.lfUnderline, 0);
        // The rows are measured in it.
        TEXTMETRIC tm{};
        HDC dc = ::GetDC(f.list.m_hWnd);
        HGDIOBJ old = ::SelectObject(dc, parentFont);
        ::GetTextMetrics(dc, &tm);
        ::SelectObject(dc, old);
        ::ReleaseDC(f.list.m_hWnd, dc);
        EXPECT_EQ(f.list.GetExtendData()->nTextHeight, tm.tmHeight + tm.tmExternalLeading);
        // Binding again keeps the view font the list has.
        f.list.SetRecord(&rec, "", 0, 0);
        ASSERT_EQ(f.list.GetViewFont(&view), 1);
        EXPECT_EQ(view.lfHeight, -23);
    }
    {
        HostedList f;
        LOGFONT own = FontOf((HFONT)f.list.SendMessage(WM_GETFONT));
        CFixRecord rec;
        FillOrders(rec);
        f.list.SetRecord(&rec, "", 0, 0);
        LOGFONT view{};
        ASSERT_EQ(f.list.GetViewFont(&view), 1);
        EXPECT_EQ(view.lfHeight, own.lfHeight);
        EXPECT_STREQ(view.lfFaceName, own.lfFaceName);
    }
    ::DeleteObject(parentFont);
}

// ---- the context menu ----

// The parent's item (id 200 and above) is offered first and comes back to
// the parent as WM_COMMAND from the list; the list runs no command for it.
// The list's own items come back to it as the private command with the
// column under the mouse.
TEST(FlexListLooks, ParentMenuItemReachesTheParentAndRunsNoListCommand)
{
    HostedList f;
    CFixRecord rec;
    FillOrders(rec);
    f.list.SetRecord(&rec, "", 0, 0);
    auto open = [&](int answer)
    {
        CRect cell;
        f.list.GetSubItemRect(1, 2, LVIR_BOUNDS, cell);
        POINT at{cell.left + 5, (cell.top + cell.bottom) / 2};
        f.list.ClientToScreen(&at);
        uitest::ClearShown();
        uitest::PushAnswer(answer);
        f.list.SendMessage(WM_CONTEXTMENU, (WPARAM)f.list.m_hWnd, MAKELPARAM(at.x, at.y));
        uitest::Pump();
        std::string items;
        for (const auto& m : uitest::Shown())
            if (m.kind == "TrackPopupMenu")
                items = m.text;
        return items;
    };
    std::vector<std::string> before = Column(f.list, 2);
    std::string items = open(201);
    EXPECT_EQ(items.rfind("刷新\n升序排序\n", 0), 0u) << items;
    ASSERT_EQ(f.host.seen.size(), 2u);
    EXPECT_EQ(f.host.seen[0].message, (UINT)WM_INITMENUPOPUP);
    EXPECT_EQ(LOWORD(f.host.seen[0].lParam), HostedList::kId);
    EXPECT_EQ(f.host.seen[1].message, (UINT)WM_COMMAND);
    EXPECT_EQ(f.host.seen[1].wParam, 201u);
    EXPECT_EQ((HWND)f.host.seen[1].lParam, f.list.m_hWnd);
    EXPECT_TRUE(f.list.commands.empty());
    EXPECT_EQ(Column(f.list, 2), before);

    f.host.seen.clear();
    open(2); // "降序排序"
    ASSERT_EQ(f.list.commands.size(), 1u);
    EXPECT_EQ(f.list.commands[0], std::make_pair((WPARAM)2, (LPARAM)2));
    ASSERT_EQ(f.host.seen.size(), 1u); // only its WM_INITMENUPOPUP
    EXPECT_EQ(Column(f.list, 2), (std::vector<std::string>{"500", "400", "300", "200", "100"}));
}

// ---- what the profile keeps ----

namespace
{
class FlexListLooksStore : public PrivateStoreTest
{
protected:
    // Every file of the test's folder with its bytes (the lock file aside).
    std::map<std::string, std::string> Files()
    {
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file() && e.path().filename() != "registry.lock")
                out[e.path().string()] = testsupport::ReadFileBytes(e.path().string());
        return out;
    }
};

// A header notification as the header sends it to the list.
void EndTrack(CFlexListCtrl& l, int column, int width)
{
    HDITEM hi{};
    hi.mask = HDI_WIDTH;
    hi.cxy = width;
    NMHEADER nm{};
    nm.hdr.hwndFrom = l.GetHeaderCtrl()->m_hWnd;
    nm.hdr.idFrom = (UINT_PTR)::GetDlgCtrlID(nm.hdr.hwndFrom);
    nm.hdr.code = HDN_ENDTRACK;
    nm.iItem = column;
    nm.pitem = &hi;
    l.SendMessage(WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}
} // namespace

// Without a profile name nothing is stored, whatever the user changes; the
// same changes under a profile name are kept.
TEST_F(FlexListLooksStore, ListWithoutAProfileStoresNothing)
{
    for (const char* profile : {"", "orders"})
    {
        SCOPED_TRACE(profile);
        std::map<std::string, std::string> before = Files();
        LooksList f(FLEXLIST_DEFAULTSTYLE);
        f.list.SetRecord(&f.rec, profile, 0, 0);
        CRect cell;
        f.list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell);
        POINT at{cell.left + 5, (cell.top + cell.bottom) / 2};
        f.list.ClientToScreen(&at);
        for (int item : {8, 10})
        {
            uitest::PushAnswer(item);
            f.list.SendMessage(WM_CONTEXTMENU, (WPARAM)f.list.m_hWnd, MAKELPARAM(at.x, at.y));
            uitest::Pump();
        }
        f.Command(19, 0);
        EndTrack(f.list, 1, 90);
        f.list.MoveField(1, 2);
        EXPECT_EQ(f.list.GetColumnWidth(2), 90); // the changes were made
        if (*profile)
        {
            EXPECT_STRNE(ReadPrivateConfigure("LISTCTRL", profile, ""), "");
            EXPECT_STRNE(ReadPrivateConfigure("LISTORDER", profile, ""), "");
            EXPECT_NE(Files(), before);
        }
        else
            EXPECT_EQ(Files(), before);
    }
}

// The profile's "LISTCTRL" at binding: grid lines and indicator only where
// the style offers them, a row space only in 0..255, colours that are not
// negative; what it lacks stays as it was.
TEST_F(FlexListLooksStore, StoredAttributesAtBindingAsTheStyleAllows)
{
    struct Case
    {
        DWORD style;
        const char* stored;
        DWORD on; // grid lines and indicator
        int rowSpace;
        DWORD grid;
        COLORREF bk; // kNone: the list's own
    } cases[] = {
        {FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_GRIDLINES, "gridline=1|indicator=1|",
         FLEXLIST_INDICATORON, 7, 0xEBEBEB, kNone},
        {FLEXLIST_DEFAULTSTYLE & ~FLEXLIST_INDICATOR, "gridline=1|indicator=1|",
         FLEXLIST_GRIDLINESON, 7, 0xEBEBEB, kNone},
        {FLEXLIST_DEFAULTSTYLE, "rowspace=300|gridcolor=-5|bkcolor=-1|",
         FLEXLIST_GRIDLINESON | FLEXLIST_INDICATORON, 7, 0xEBEBEB, kNone},
        {FLEXLIST_DEFAULTSTYLE, "gridline=0|indicator=0|rowspace=0|gridcolor=255|bkcolor=65280|", 0,
         0, 0xFF, RGB(0, 255, 0)},
        {FLEXLIST_DEFAULTSTYLE, "", FLEXLIST_GRIDLINESON | FLEXLIST_INDICATORON, 7, 0xEBEBEB,
         kNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(WritePrivateConfigure("LISTCTRL", "orders", c.stored));
        ListFixture f(c.style);
        COLORREF own = f.list.GetBkColor();
        CFixRecord rec;
        FillOrders(rec);
        f.list.SetRecord(&rec, "orders", 0, 0);
        tagFLEXLISTEXTEND* x = f.list.GetExtendData();
        EXPECT_EQ(f.list.GetCtrlExStyle() & (FLEXLIST_GRIDLINESON | FLEXLIST_INDICATORON), c.on);
        EXPECT_EQ(x->nRowSpace, c.rowSpace);
        EXPECT_EQ(x->crGrid, c.grid);
        EXPECT_EQ(f.list.GetBkColor(), c.bk == kNone ? own : c.bk);
        EXPECT_EQ(f.list.GetItemHeight(), x->nTextHeight + c.rowSpace);
    }
}

// ---- the .dbf export ----

// A file that cannot be made or written is said in the "保存文件" box with
// its path; a list without columns writes no file at all.
TEST(FlexListLooks, DbfExportSaysWhatItCouldNotWriteAndWritesNothingWithoutColumns)
{
    testsupport::TempDir dir;
    LooksList f;
    struct Case
    {
        std::string path;
        int rc;
        std::string box; // "": none
    } cases[] = {
        {dir.file("none/list.dbf"), -1, "创建文件(" + dir.file("none/list.dbf") + ")失败!"},
        {dir.file("list.dbf"), 0, ""},
        {"/dev/full", -2, "写入文件(/dev/full)失败!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        struct stat st;
        if (c.path == "/dev/full" && stat("/dev/full", &st) != 0)
            continue;
        uitest::ClearShown();
        if (!c.box.empty())
            uitest::PushAnswer(IDOK);
        std::string why;
        EXPECT_EQ(f.list.SaveToFile(c.path.c_str(), &why), c.rc);
        std::vector<uitest::ShownModal> shown = uitest::Shown();
        if (c.box.empty())
        {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        EXPECT_FALSE(why.empty());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, "MessageBox");
        EXPECT_EQ(shown[0].text, c.box);
        EXPECT_EQ(shown[0].caption, "保存文件");
        EXPECT_EQ(shown[0].flags & MB_ICONMASK, (UINT)MB_ICONERROR);
    }
    struct stat st;
    EXPECT_NE(stat(dir.file("none").c_str(), &st), 0);

    // Only reserved fields: the list has no columns, and nothing is made.
    CMemRecord bare;
    bare.Create("checkbox[N4],group[C8]");
    bare.Append();
    f.list.SetRecord(&bare, "", -1, 0);
    ASSERT_EQ(f.list.GetColumnCount(), 0);
    uitest::ClearShown();
    std::string empty = dir.file("empty.dbf");
    EXPECT_EQ(f.list.SaveToFile(empty.c_str()), -1);
    EXPECT_NE(stat(empty.c_str(), &st), 0);
    EXPECT_TRUE(uitest::Shown().empty());
    f.list.SetRecord((CFixRecord*)nullptr, nullptr);
}
