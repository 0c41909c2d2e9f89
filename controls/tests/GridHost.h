// Shared pieces of the grid window tests of the menu, the persisted layout,
// the dialogs, the export and in-place editing: a host dialog that records
// what the grid tells its parent, a grid bound to a small record set, and a
// private store in a temporary folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controls/GridCtrl.h"
#include "controls/tests/FormTest.h"
#include "records/Configure.h"
#include "tests/support/TestSupport.h"

// Three shown fields, then the reserved ones.
inline const tagFIXHEADERINFO kGridHostTable[] = {
    {682, "代码", "C8", 0},  {17, "名称", "C16", 0}, {38, "数量", "N10", 0},
    {900, "color", "N4", 0}, {0, "", "", 0},
};

// The grid with its protected parts opened to the tests.
class CTestGrid : public CGridCtrl
{
public:
    using CGridCtrl::InitContextMenu;
    using CGridCtrl::SavePrivateAttribute;
    using CGridCtrl::WriteHeaderOrderWidths;
};

class CGridHost : public CFormHost
{
public:
    struct Notice
    {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
    };
    std::vector<Notice> notices; // WM_INITMENUPOPUP and WM_COMMAND seen
    UINT extraItem = 0;          // appended by the parent on WM_INITMENUPOPUP
    // LVN_BEGINLABELEDIT / LVN_ENDLABELEDIT seen and the answers given.
    std::vector<NMLVDISPINFO> edits;
    std::vector<std::string> editTexts;
    LRESULT beginAnswer = 0, endAnswer = 1;
    // Runs once when a posted kRun arrives (inside a modal loop, say).
    std::function<void()> onRun;
    static constexpr UINT kRun = WM_APP + 0x41;

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == kRun)
        {
            auto f = std::move(onRun);
            onRun = nullptr;
            if (f)
                f();
            return 0;
        }
        if (msg == WM_INITMENUPOPUP)
        {
            notices.push_back({msg, wp, lp});
            if (extraItem)
                ::AppendMenu((HMENU)wp, MF_STRING, extraItem, "刷新");
            return 0;
        }
        if (msg == WM_COMMAND && lp && LOWORD(wp) >= 200)
        {
            notices.push_back({msg, wp, lp});
            return 0;
        }
        return CFormHost::WindowProc(msg, wp, lp);
    }
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override
    {
        NMHDR* nm = (NMHDR*)lp;
        if (nm->code == LVN_BEGINLABELEDIT || nm->code == LVN_ENDLABELEDIT)
        {
            BOOL handled = CFormHost::OnNotify(wp, lp, result); // the grid sees it first
            NMLVDISPINFO* d = (NMLVDISPINFO*)lp;
            edits.push_back(*d);
            editTexts.push_back(d->item.pszText ? d->item.pszText : "");
            if (handled && *result)
                return TRUE; // the grid refused it itself
            *result = nm->code == LVN_BEGINLABELEDIT ? beginAnswer : endAnswer;
            return TRUE;
        }
        return CFormHost::OnNotify(wp, lp, result);
    }
};

struct GridHostTest : ::testing::Test
{
    testsupport::TempDir dir;
    CGridHost host;
    CTestGrid grid;
    CFixRecord rec;
    static constexpr UINT kGridId = 300;

    void SetUp() override
    {
        FormTestApp();
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        SetProfileName(dir.file("app.ini").c_str());
        SetPrivateRegistryKey("BrindleGridTest");
        SetPrivateProfileName("");
        CGridCtrl::SetExtendProfileName("");
        uitest::ClearAnswers();
        uitest::ClearShown();
        rec.Create(kGridHostTable);
        const struct
        {
            const char* code;
            const char* name;
            LONG qty;
        } rows[] = {{"A01", "甲", 300}, {"B02", "乙股份", -1234567}};
        for (auto& r : rows)
        {
            rec.GetMemRecord()->Append();
            rec.Set(682, r.code);
            rec.Set(17, r.name);
            rec.Set(38, r.qty);
        }
        ASSERT_TRUE(host.Open(FormTemplate({}, RECT{0, 0, 400, 260})));
    }
    void TearDown() override
    {
        uitest::SetAutoAnswer(false);
        uitest::ClearAnswers();
        if (grid.m_hWnd)
        {
            grid.SetRecord(nullptr, nullptr);
            grid.DestroyWindow();
        }
        SetPrivateRegistryKey("");
        unsetenv("XDG_CONFIG_HOME");
    }
    // Creates the grid with a style and binds the fixture under profile.
    void Make(DWORD gridStyle, const char* profile, DWORD listStyle = 0)
    {
        ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS |
                                    listStyle,
                                RECT{5, 5, 385, 235}, &host, kGridId));
        grid.SetCtrlExStyle(gridStyle);
        grid.SetRecord(&rec, profile);
        uitest::Pump();
    }
    LRESULT Command(WPARAM cmd, LPARAM arg = 0)
    {
        return grid.SendMessage(WM_GRIDCOMMAND, cmd, arg);
    }
    // The columns as "identity:width" in display order.
    std::string Columns()
    {
        std::string s;
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            s += std::to_string(rec.GetIndexID(grid.GetFieldIndex(c))) + ":" +
                 std::to_string(grid.GetColumnWidth(c)) + ",";
        return s;
    }
    std::string Identities()
    {
        std::string s;
        for (int c = 0; c < grid.GetColumnCount(); ++c)
            s += std::to_string(rec.GetIndexID(grid.GetFieldIndex(c))) + ",";
        return s;
    }
    // Runs f inside the next modal loop (the dialog of the next call).
    void DuringNextModal(std::function<void()> f)
    {
        host.onRun = std::move(f);
        host.PostMessage(CGridHost::kRun);
    }
};
