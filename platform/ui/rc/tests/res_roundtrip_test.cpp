// The sample script compiled into this test program reads back whole:
// dialogs with their resolved control statements, menus, accelerators,
// strings (GBK, buffer rules), bitmaps, icons, cursors, custom types,
// version values and tool bars.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/res/Resources.h"
#include "platform/ui/rc/tests/res/sample_ids.h"
#include "platform/ui/tests/GdiTestApp.h"

namespace
{
// Loads the resources linked into this test executable and compares them field by field with
// literal values, so a change to the sample script's ids, order or sizes has to be matched here.
// Lookups pass either this handle or null, and both reach the executable's resources. The tests
// read through the Res* loaders, which give parsed structures, or through the Win32-style calls,
// which give handles and raw bytes. The current module is state shared between tests, so the one
// that switches it puts it back.
HINSTANCE Me() { return ResExecutableModule(); }

TEST(ResRoundTrip, ModuleOfTheTestProgramIsRegistered)
{
    auto mods = ResModules();
    ASSERT_FALSE(mods.empty());
    EXPECT_NE(std::find(mods.begin(), mods.end(), Me()), mods.end());
    // The address of a function in this program must map back to the module that contains it.
    EXPECT_EQ(ResModuleFromAddress((const void*)&Me), Me());
    EXPECT_EQ(ResGetCurrentModule(), Me());
    EXPECT_EQ(ResFindModule(MAKEINTRESOURCE(IDD_SAMPLE), RT_DIALOG), Me());
    // An id found nowhere gives null, not the executable as a fallback.
    EXPECT_EQ(ResFindModule(MAKEINTRESOURCE(4242), RT_DIALOG), nullptr);
}

TEST(ResRoundTrip, DialogExWithResolvedControls)
{
    DialogTemplate d;
    ASSERT_TRUE(ResLoadDialog(nullptr, MAKEINTRESOURCE(IDD_SAMPLE), &d));
    EXPECT_TRUE(d.extended);
    EXPECT_EQ(d.style, 0x40u | 0x80u | 0x80000000u | 0x00C00000u | 0x00080000u);
    EXPECT_EQ(d.exStyle, 0x80u);
    EXPECT_EQ(d.rect.right, 200);
    EXPECT_EQ(d.rect.bottom, 120);
    EXPECT_EQ(d.caption, "委托确认");  // GBK bytes on both sides
    EXPECT_EQ(d.fontFace, "宋体");
    EXPECT_EQ(d.fontSize, 9);
    EXPECT_EQ(d.fontWeight, 400);
    EXPECT_EQ(d.fontCharset, 0x86);
    // A numeric menu name is kept as text with a '#' in front: IDR_MAINMENU is 140.
    EXPECT_EQ(d.menu, "#140");
    // Must stop the test on a mismatch: the loop below runs to d.items.size() and indexes want,
    // which has ten rows.
    ASSERT_EQ(d.items.size(), 10u);

    struct Want
    {
        const char* cls;
        const char* text;
        int id;
        DWORD style;
        DWORD exStyle;
        RECT rect;
    };
    // child already includes the visible bit: 0x40000000 | 0x10000000 = 0x50000000.
    const DWORD child = 0x50000000, tab = 0x10000, group = 0x20000, border = 0x800000;
    // Rows follow the order of the dialog's items. A RECT holds edges, not a size, so {40, 100,
    // 90, 114} is a button 50 wide and 14 high.
    const Want want[] = {
        {"STATIC", "股权代码:", -1, child | group, 0, {7, 9, 47, 17}},
        {"EDIT", "", IDC_NAME, (child | tab | 0x80), 0x200, {50, 7, 130, 21}},
        {"BUTTON", "同意(&A)", IDC_AGREE, child | tab | 3, 0, {7, 26, 67, 36}},
        {"COMBOBOX", "", IDC_KIND, child | tab | 1 | 3 | 0x200000, 0, {50, 40, 130, 100}},
        {"LISTBOX", "", IDC_LIST, child | border | 1 | 2, 0, {140, 7, 190, 47}},
        {"msctls_updown32", "", IDC_SPIN, child | 0x20 | 2, 0, {130, 7, 140, 21}},
        {"BUTTON", "按钮", IDC_GROUP, child | 7, 0, {7, 60, 127, 90}},
        {"STATIC", "#112", IDC_ICON, child | 3, 0, {150, 60, 170, 80}},
        {"BUTTON", "确定", 1, child | tab | 1, 0, {40, 100, 90, 114}},
        {"BUTTON", "取消", 2, child | tab | 0x08000000, 0, {110, 100, 160, 114}},
    };
    for (size_t i = 0; i < d.items.size(); ++i) {
        // Adds the row number to a failure, since the same checks run for each control.
        SCOPED_TRACE(i);
        const DialogItemTemplate& it = d.items[i];
        EXPECT_EQ(it.className, want[i].cls);
        EXPECT_EQ(it.text, want[i].text);
        EXPECT_EQ(it.id, want[i].id);
        EXPECT_EQ(it.style, want[i].style);
        EXPECT_EQ(it.exStyle, want[i].exStyle);
        EXPECT_EQ(it.rect.left, want[i].rect.left);
        EXPECT_EQ(it.rect.top, want[i].rect.top);
        EXPECT_EQ(it.rect.right, want[i].rect.right);
        EXPECT_EQ(it.rect.bottom, want[i].rect.bottom);
    }
    // Item 7 is the icon control: its "#112" text must also be available as a number.
    EXPECT_EQ(d.items[7].textId, IDI_SAMPLE);
}

TEST(ResRoundTrip, PlainDialogGetsDefaultStyleAndCaptionBit)
{
    DialogTemplate d;
    ASSERT_TRUE(ResLoadDialog(nullptr, MAKEINTRESOURCE(IDD_PLAIN), &d));
    EXPECT_FALSE(d.extended);
    // 0x00C00000 already contains 0x00800000, so the whole value is 0x80C80000.
    EXPECT_EQ(d.style, 0x80000000u | 0x00800000u | 0x00080000u | 0x00C00000u);
    EXPECT_EQ(d.rect.left, 10);
    EXPECT_EQ(d.rect.top, 20);
    EXPECT_TRUE(d.fontFace.empty());
    ASSERT_EQ(d.items.size(), 1u);
    EXPECT_EQ(d.items[0].style, 0x50000000u | 0x20000u | 2u);
}

TEST(ResRoundTrip, ComboBoxKindIsTheOneTheStyleNames)
{
    DialogTemplate d;
    ASSERT_TRUE(ResLoadDialog(nullptr, MAKEINTRESOURCE(IDD_COMBOS), &d));
    ASSERT_EQ(d.items.size(), 3u);
    const DWORD child = 0x50000000, tab = 0x10000, vscroll = 0x200000;
    // CBS_DROPDOWN stays an editable drop-down; with no style the default
    // is CBS_SIMPLE; NOT takes the tab stop away.
    EXPECT_EQ(d.items[0].style, child | tab | vscroll | 2u);
    EXPECT_EQ(d.items[1].style, child | tab | 1u);
    EXPECT_EQ(d.items[2].style, child | 3u);
}

TEST(ResRoundTrip, NotVisibleMakesAControlThatStartsHidden)
{
    DialogTemplate d;
    ASSERT_TRUE(ResLoadDialog(nullptr, MAKEINTRESOURCE(IDD_HIDDEN), &d));
    ASSERT_EQ(d.items.size(), 5u);
    // child lacks the visible bit here, unlike in the tests above, so each expectation without
    // visible is a hidden control. The first four items are hidden, and the last is a visible one
    // for contrast.
    const DWORD child = 0x40000000, visible = 0x10000000, disabled = 0x08000000, tab = 0x10000,
                group = 0x20000, border = 0x800000;
    // Hiding a control takes away only the visible bit; the disabled and tab stop bits stay.
    EXPECT_EQ(d.items[0].style, child | disabled | tab);
    EXPECT_EQ(d.items[1].style, child | group);
    EXPECT_EQ(d.items[2].style, child | border);
    EXPECT_EQ(d.items[3].style, child | 3u);
    EXPECT_EQ(d.items[4].style, child | visible | tab);
}

TEST(ResRoundTrip, DamagedDialogBytesAreRefused)
{
    HRSRC r = FindResource(nullptr, MAKEINTRESOURCE(IDD_SAMPLE), RT_DIALOG);
    ASSERT_NE(r, nullptr);
    // The bytes belong to the module and are only borrowed, so nothing here frees them.
    const auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, r)));
    DWORD n = SizeofResource(nullptr, r);
    DialogTemplate d;
    // Covers no data, a cut near the start, half, and one byte short. With the extra byte tried
    // below, the parser has to accept exactly n bytes, neither fewer nor more.
    for (DWORD cut : {0u, 1u, 20u, n / 2, n - 1})
        EXPECT_FALSE(ResParseDialog(p, cut, &d)) << cut;
    // The resource is read-only, so a copy is made to append to.
    std::string grown(reinterpret_cast<const char*>(p), n);
    grown += 'x';
    EXPECT_FALSE(ResParseDialog(grown.data(), (DWORD)grown.size(), &d));
}

TEST(ResRoundTrip, MenuTree)
{
    MenuTemplate m;
    ASSERT_TRUE(ResLoadMenu(nullptr, MAKEINTRESOURCE(IDR_MAINMENU), &m));
    ASSERT_EQ(m.items.size(), 2u);
    EXPECT_EQ(m.items[0].text, "文件(&F)");
    EXPECT_EQ(m.items[0].flags, 0x10u);
    // The top level has two entries and these three sit under the first, so the nesting is kept
    // rather than flattened.
    ASSERT_EQ(m.items[0].children.size(), 3u);
    // The tab stays in the text, where it parts the label from the shortcut.
    EXPECT_EQ(m.items[0].children[0].text, "打开(&O)...\tCtrl+O");
    EXPECT_EQ(m.items[0].children[0].id, (UINT)ID_FILE_OPEN);
    EXPECT_EQ(m.items[0].children[1].flags, 0x800u);
    EXPECT_EQ(m.items[0].children[2].flags, 0x1u);
    EXPECT_EQ(m.items[1].flags, 0x8u);
    EXPECT_EQ(m.items[1].id, (UINT)ID_VIEW_GRID);
}

TEST(ResRoundTrip, Accelerators)
{
    std::vector<AccelEntry> a;
    ASSERT_TRUE(ResLoadAccelerators(nullptr, MAKEINTRESOURCE(IDR_ACCEL), &a));
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].fVirt, 0x01 | 0x08 | 0x02);
    EXPECT_EQ(a[0].key, 'O');
    EXPECT_EQ(a[0].cmd, ID_FILE_OPEN);
    EXPECT_EQ(a[1].fVirt, 0x01 | 0x10);
    EXPECT_EQ(a[1].key, 0x73);
    EXPECT_EQ(a[2].fVirt, 0);
    // A control character is stored as its code: 'G' is 71, and 71 - 64 = 7. With fVirt 0 the key
    // is a character, not a virtual key.
    EXPECT_EQ(a[2].key, 7);  // ^G
}

TEST(ResRoundTrip, StringsWithBufferRules)
{
    char buf[64];
    // The result counts bytes without the terminator: five double-byte characters give 10.
    EXPECT_EQ(LoadString(nullptr, IDS_HELLO, buf, sizeof buf), (int)std::strlen("你好，世界"));
    EXPECT_STREQ(buf, "你好，世界");
    EXPECT_EQ(LoadString(nullptr, IDS_SECOND, buf, sizeof buf), (int)std::strlen("Tab\there \"quoted\" \\ end"));
    EXPECT_STREQ(buf, "Tab\there \"quoted\" \\ end");
    // A short buffer: never half a double-byte character, always terminated.
    char small[4];
    // Three bytes are free beside the terminator. "ab" takes two and the next character needs two
    // more, so it is dropped whole.
    EXPECT_EQ(LoadString(nullptr, IDS_LONG, small, sizeof small), 2);
    EXPECT_STREQ(small, "ab");
    char five[5];
    // One byte more lets it fit: 2 + 2 bytes of text and the terminator fill all five.
    EXPECT_EQ(LoadString(nullptr, IDS_LONG, five, sizeof five), 4);
    EXPECT_EQ(std::string(five), std::string("ab中"));
    // Size 0: a read-only pointer to the text itself.
    const char* ptr = nullptr;
    // The address of ptr is passed in place of a buffer and receives the pointer. The text is not
    // copied, so it must not be written or freed.
    EXPECT_EQ(LoadString(nullptr, IDS_HELLO, reinterpret_cast<LPSTR>(&ptr), 0), (int)std::strlen("你好，世界"));
    EXPECT_STREQ(ptr, "你好，世界");
    // Absent strings: in a present block and in an absent block.
    buf[0] = 'x';
    // 2005 lies in the block of 2000 to 2015, which exists but has no such entry. The 'x' set
    // before shows that a failed load still empties the buffer.
    EXPECT_EQ(LoadString(nullptr, IDS_HELLO + 5, buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], 0);
    // 7 belongs to the block of ids 0 to 15, which the script does not fill.
    EXPECT_EQ(LoadString(nullptr, 7, buf, sizeof buf), 0);
}

TEST(ResRoundTrip, BitmapsDecodeToTheirPixels)
{
    HBITMAP bm = LoadBitmap(Me(), MAKEINTRESOURCE(IDB_SAMPLE));
    ASSERT_NE(bm, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObject(bm, sizeof info, &info), (int)sizeof info);
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmHeight, 2);
    HDC dc = CreateCompatibleDC(nullptr);
    // The DC's first bitmap is kept so that it can be put back: a bitmap must not be deleted while
    // it is selected.
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
    // Checking both rows catches an upside-down picture, as BMP rows are usually stored bottom up.
    // Red above blue also shows swapped colour channels.
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 3, 1), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteObject(bm);

    HBITMAP pal = LoadBitmap(Me(), MAKEINTRESOURCE(IDB_PAL8));
    ASSERT_NE(pal, nullptr);
    // The returned object need not be kept, because old was selected back above and is still the
    // one to restore.
    SelectObject(dc, pal);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
    SelectObject(dc, old);
    DeleteObject(pal);
    DeleteDC(dc);
    EXPECT_EQ(LoadBitmap(Me(), MAKEINTRESOURCE(999)), nullptr);
}

TEST(ResRoundTrip, IconsAndCursorsPickTheirSizeAndKeepTransparency)
{
    HICON big = LoadIcon(Me(), MAKEINTRESOURCE(IDI_SAMPLE));
    QImage img;
    ASSERT_TRUE(GdiIconImage(big, &img, nullptr, nullptr));
    EXPECT_EQ(img.width(), 32);  // LoadIcon takes the system icon size
    // The same id asked for at 16 by 16 must give the small picture, not the 32 pixel one scaled.
    HICON small = (HICON)LoadImage(Me(), MAKEINTRESOURCE(IDI_SAMPLE), IMAGE_ICON, 16, 16, 0);
    ASSERT_TRUE(GdiIconImage(small, &img, nullptr, nullptr));
    ASSERT_EQ(img.width(), 16);
    // One opaque red pixel and one fully transparent pixel on the same row show that the mask is
    // applied.
    EXPECT_EQ(qAlpha(img.pixel(2, 2)), 255);
    EXPECT_EQ(qRed(img.pixel(2, 2)), 255);
    EXPECT_EQ(qAlpha(img.pixel(12, 2)), 0);
    HCURSOR cur = LoadCursor(Me(), MAKEINTRESOURCE(IDC_HANDCUR));
    QPoint hot;
    ASSERT_TRUE(GdiIconImage(cur, &img, &hot, nullptr));
    EXPECT_EQ(hot, QPoint(3, 5));
    // These two pixels are neighbours in one column, so a mask shifted by a single row fails.
    EXPECT_EQ(qAlpha(img.pixel(4, 4)), 255);
    EXPECT_EQ(qAlpha(img.pixel(4, 5)), 0);
    int sys = 0;
    ASSERT_TRUE(GdiIconImage(LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr, &sys));
    // A system cursor reports its predefined id: IDC_ARROW is the number 32512.
    EXPECT_EQ(sys, 32512);
    EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), LoadCursor(nullptr, IDC_ARROW));
    // big and cur are shared handles that outlive these calls; small came from LoadImage and is
    // really freed.
    DestroyIcon(big);
    DestroyIcon(small);
    DestroyCursor(cur);
}

TEST(ResRoundTrip, CustomTypesByNumberAndName)
{
    struct Case
    {
        LPCSTR name;
        LPCSTR type;
        DWORD size;
        const char* head;
        // The length is given apart because the data may hold zero bytes, where strlen would stop.
        size_t headLen;
    };
    // The first three rows reach one resource: type names ignore case, and "#108" equals the
    // number 108. In the last row the literal is split before "ab", since a and b are hex digits
    // and would be read as part of the \x00 escape.
    const Case cases[] = {
        {MAKEINTRESOURCE(IDR_BEEP), "WAVE", 16, "RIFF", 4},
        {MAKEINTRESOURCE(IDR_BEEP), "wave", 16, "RIFF", 4},
        {"#108", "WAVE", 16, "RIFF", 4},
        {"intro", "AVI", 16, "RIFF", 4},
        {MAKEINTRESOURCE(7), RT_RCDATA, 10, "\x01\x00\x02\x00\x03\x04\x00\x00" "ab", 10},
    };
    for (const Case& c : cases) {
        HRSRC r = FindResource(nullptr, c.name, c.type);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(SizeofResource(nullptr, r), c.size);
        const void* p = LockResource(LoadResource(nullptr, r));
        EXPECT_EQ(std::memcmp(p, c.head, c.headLen), 0);
    }
    // The type is part of the key, so the same number under another type is not found.
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(IDR_BEEP), "AVI"), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, (HRSRC)&cases), 0u);  // not a resource handle
}

TEST(ResRoundTrip, VersionInfoAndToolbar)
{
    VersionInfo v;
    ASSERT_TRUE(ResLoadVersionInfo(nullptr, MAKEINTRESOURCE(1), &v));
    EXPECT_EQ(v.fileVersionMS, 0x00010002u);
    EXPECT_EQ(v.fileVersionLS, 0x00030004u);
    EXPECT_EQ(v.productVersionMS, 0x00050006u);
    EXPECT_EQ(v.fileOS, 4u);
    EXPECT_EQ(v.fileType, 1u);
    ASSERT_EQ(v.strings.size(), 2u);
    EXPECT_EQ(v.strings[0].first, "CompanyName");
    EXPECT_EQ(v.strings[0].second, "示例公司");
    ToolbarTemplate t;
    ASSERT_TRUE(ResLoadToolbar(nullptr, MAKEINTRESOURCE(IDR_TOOLBAR), &t));
    EXPECT_EQ(t.width, 16);
    EXPECT_EQ(t.height, 15);
    // The entry without a command keeps its place as 0, so positions in the list match the script.
    EXPECT_EQ(t.ids, (std::vector<UINT>{ID_FILE_OPEN, 0, ID_FILE_EXIT}));
}

TEST(ResRoundTrip, CurrentModuleSwitching)
{
    int dummy = 0;
    // The address serves only as a unique handle value that no registered module has.
    HINSTANCE other = (HINSTANCE)&dummy;  // a module with no resources
    ResSetCurrentModule(other);
    EXPECT_EQ(ResGetCurrentModule(), other);
    // Not in the current module: found in the executable.
    EXPECT_EQ(ResFindModule(MAKEINTRESOURCE(IDB_SAMPLE), RT_BITMAP), Me());
    // Null selects the executable again. Without this, later tests would run with a handle to a
    // local variable that is gone.
    ResSetCurrentModule(nullptr);
    EXPECT_EQ(ResGetCurrentModule(), Me());
}
} // namespace

TEST(ResRoundTrip, LoadedIconsAndCursorsAreShared)
{
    // One icon per module, name and kind: loading it on every WM_SETCURSOR
    // makes nothing new, and DestroyIcon leaves the shared one usable.
    HCURSOR cur = LoadCursor(Me(), MAKEINTRESOURCE(IDC_HANDCUR));
    ASSERT_NE(cur, nullptr);
    // Equal handles, not just equal pictures, prove that the second load reused the first.
    EXPECT_EQ(LoadCursor(Me(), MAKEINTRESOURCE(IDC_HANDCUR)), cur);
    HICON icon = LoadIcon(Me(), MAKEINTRESOURCE(IDI_SAMPLE));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIcon(Me(), MAKEINTRESOURCE(IDI_SAMPLE)), icon);
    // Reports success although the shared icon stays; the next lines show it can still be read and
    // is still the one handed out.
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_TRUE(GdiIconImage(icon, nullptr, nullptr, nullptr)) << "still there";
    EXPECT_EQ(LoadIcon(Me(), MAKEINTRESOURCE(IDI_SAMPLE)), icon);
    // LoadImage still makes a picture of its own, which DestroyIcon frees.
    HICON own = (HICON)LoadImage(Me(), MAKEINTRESOURCE(IDI_SAMPLE), IMAGE_ICON, 16, 16, 0);
    EXPECT_NE(own, icon);
    EXPECT_TRUE(DestroyIcon(own));
    // A freed handle has to be recognised as invalid and refused.
    EXPECT_FALSE(GdiIconImage(own, nullptr, nullptr, nullptr));
    EXPECT_EQ(LoadCursor(Me(), MAKEINTRESOURCE(4711)), nullptr);
}
