// The settings dialog over a private settings file, driven by typing and
// clicking: what it shows of the stored values, what OK writes back (the
// read-only values untouched, so a stored 0 for the quote refresh stays),
// the hot keys, Cancel, a bad idle time that keeps the dialog open, and the
// rows it leaves out.
#include "app/SettingsDlg.h"
#include "app/SettingsResource.h"
#include "app/tests/ConnectTest.h"
#include "session/ExtendedProfile.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"

using namespace connecttest;

namespace
{
using Driven = CDriven<CSettingsDlg>;

// Stands in for the main window: records what is posted to it.
class CMainStandIn : public CWnd
{
public:
    // Filled in order of arrival. The message is posted, not sent, so nothing lands here until a
    // message loop runs, which is why the tests call PumpPosts before they look.
    std::vector<std::pair<WPARAM, LPARAM>> changes;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_DATA_CHANGED)
            changes.push_back({wp, lp});
        return CWnd::WindowProc(msg, wp, lp);
    }
};

const tagFIXHEADERINFO kLimits[] = {{605, "KHH", "C16", 0}, {2007, "ZQDM", "C8", 0}, {0, "", "", 0}};

// Every test starts from the same state: a private settings file, a main window that records, and
// globals under which no row of the dialog is hidden. A test then stores its own file text before
// it opens the dialog.
class SettingsDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::ClearAnswers();
        uitest::ClearShown();
        WriteProfile("[SYSTEM]\n");
        SetPrivateRegistryKey("");
        SetPrivateProfileName(privateFile.c_str());
        ASSERT_TRUE(main.CreateEx(0, "Static", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        // Set only after the window exists, so that a change notice has a real handle to be posted
        // to.
        g_hMainWnd = main.m_hWnd;
        // Product limits present and the parameter below at 1 is the pairing under which all rows
        // show. The case table of the last test varies exactly these two.
        SetLimits(true);
        g_nParam0609 = 1;
        // With both extended reminders at 0 the dialog shows the stored ones. A test that wants
        // the override sets the value itself.
        g_nExtWtslbztssj = 0;
        g_nExtWtwcjtssj = 0;
    }
    void TearDown() override
    {
        // Cleared before the window goes, so that the global never holds the handle of a destroyed
        // window.
        g_hMainWnd = nullptr;
        main.DestroyWindow();
        SetPrivateProfileName("");
        g_nParam0609 = 0;
        g_nExtWtslbztssj = 0;
    }
    // Builds the record anew on each call and adds a row only when asked, so SetLimits(false)
    // after SetLimits(true) has to leave it with no rows. The row test relies on that from its
    // second case on.
    static void SetLimits(bool any)
    {
        g_recCustomerLimits.Create(kLimits);
        if (any)
        {
            g_recCustomerLimits.GetMemRecord()->Append();
            g_recCustomerLimits.Set(2007, "100001", 0);
        }
    }
    void Store(const std::string& ini) { testsupport::WriteFileBytes(privateFile, ini); }
    // The fallback "(none)" keeps a key that was never stored apart from one stored as 0, a
    // difference the write-back checks depend on.
    static std::string Stored(const char* section, const char* key)
    {
        return (const char*)ReadPrivateConfigure(section, key, "(none)");
    }
    // The condition is never met, so this pumps until its limit of 50 runs out. That makes it fit
    // for showing both that a message came and that none did.
    void PumpPosts() { PumpUntil([] { return false; }, nullptr, 50); }
    static bool Checked(HWND d, int id) { return ::IsDlgButtonChecked(d, id) == BST_CHECKED; }

    std::string privateFile = Folder() + "/private.ini";
    CMainStandIn main;
};

TEST_F(SettingsDlgTest, ShowsTheStoredValuesAndWritesBackWhatWasEdited)
{
    // The values are picked to tell showing from storing: 0 and 5000 lie outside what the fields
    // display, WTWCJTSSJ is left out altogether, and 577 is 0x241, which is Ctrl (0x200) with the
    // key code of A (0x41).
    Store("[TESSAM]\nQuote Fresh=0\nOrder Confirm=0\nOrder Prompt=1\nWithdraw Confirm=0\nWithdraw Prompt=1\n"
          "WTSLBZTSSJ=7\nOrder Print=0\n[SYSTEM]\nAuto Lock=5000\nNumeric Leftalign=1\n[HOTKEY]\nWTCX=577\n");
    struct Shown
    {
        int id;
        std::string text;
    };
    // Filled by the steps and compared after DoModal, because the controls can be read only while
    // the dialog is open.
    std::vector<Shown> texts;
    std::vector<std::pair<int, bool>> checks;
    DWORD orders = 0;
    bool quoteEditable = true;
    Driven d;
    d.steps = [&](Driven& d)
    {
        // Everything shown is read before the first edit, so that these are the values as loaded
        // and not as typed.
        for (int id : {IDC_SETTINGS_QUOTEFRESH, IDC_SETTINGS_AUTOLOCK, IDC_SETTINGS_QUANTITYREMIND,
                       IDC_SETTINGS_NOTRADEREMIND})
            texts.push_back({id, Text(d.Item(id))});
        for (int id : {IDC_SETTINGS_ORDERCONFIRM, IDC_SETTINGS_ORDERPROMPT, IDC_SETTINGS_WITHDRAWCONFIRM,
                       IDC_SETTINGS_WITHDRAWPROMPT, IDC_SETTINGS_LEFTALIGN, IDC_SETTINGS_ORDERPRINT})
            checks.push_back({id, Checked(d.m_hWnd, id)});
        orders = d.m_hkOrders.GetHotKey();
        quoteEditable = ::IsWindowEnabled(d.Item(IDC_SETTINGS_QUOTEFRESH));
        // The user sets the idle time, turns the order confirmation on and
        // the left alignment off, and gives the holdings page Ctrl+B.
        Retype(d.Item(IDC_SETTINGS_AUTOLOCK), "120");
        // A click toggles the box: the confirmation goes from its stored 0 to 1, and the alignment
        // below from 1 to 0.
        ClickItem(d.m_hWnd, IDC_SETTINGS_ORDERCONFIRM);
        ClickItem(d.m_hWnd, IDC_SETTINGS_LEFTALIGN);
        ::SetFocus(d.Item(IDC_SETTINGS_HK_CCCX));
        // The key goes to the control that was just given the focus. Ctrl+B is 0x200 + 0x42 = 578,
        // the number expected under CCCX further down.
        uitest::TypeKey(d.Item(IDC_SETTINGS_HK_CCCX), Qt::Key_B, Qt::ControlModifier);
        uitest::Pump(d.m_hWnd);
        ClickItem(d.m_hWnd, IDOK);
    };
    EXPECT_EQ(d.DoModal(), IDOK);
    // Clamped for showing: 0 as 1, 5000 as 3600; the second reminder has
    // its default.
    const std::vector<std::pair<int, std::string>> expectTexts = {
        {IDC_SETTINGS_QUOTEFRESH, "1"}, {IDC_SETTINGS_AUTOLOCK, "3600"},
        {IDC_SETTINGS_QUANTITYREMIND, "7"}, {IDC_SETTINGS_NOTRADEREMIND, "15"}};
    // Stops here on a different count, since the loop below indexes both lists with the same i.
    ASSERT_EQ(texts.size(), expectTexts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i].text, expectTexts[i].second) << texts[i].id;
    const std::vector<std::pair<int, bool>> expectChecks = {
        {IDC_SETTINGS_ORDERCONFIRM, false},  {IDC_SETTINGS_ORDERPROMPT, true}, {IDC_SETTINGS_WITHDRAWCONFIRM, false},
        {IDC_SETTINGS_WITHDRAWPROMPT, true}, {IDC_SETTINGS_LEFTALIGN, true},   {IDC_SETTINGS_ORDERPRINT, false}};
    EXPECT_EQ(checks, expectChecks);
    // The mask keeps the key code in the low byte and the Shift, Ctrl and Alt bits above it.
    // Higher flag bits, such as the one for extended keys, are left out of the comparison.
    EXPECT_EQ(orders & 0x7FF, 0x241u);
    EXPECT_FALSE(quoteEditable);

    // What the file must hold after OK. It mixes edited values, untouched ones that must survive
    // the round trip, and two kinds of missing key: a hot key without a setting is written as 0,
    // while the reminder without one stays absent.
    const struct
    {
        const char *section, *key, *value;
    } written[] = {
        {"TESSAM", "Quote Fresh", "0"}, // read-only: written back as stored
        {"SYSTEM", "Auto Lock", "120"},
        {"TESSAM", "Order Confirm", "1"},
        {"TESSAM", "Order Prompt", "1"},
        {"TESSAM", "Withdraw Confirm", "0"},
        {"TESSAM", "Withdraw Prompt", "1"},
        {"SYSTEM", "Numeric Leftalign", "0"},
        {"TESSAM", "WTSLBZTSSJ", "7"},
        {"TESSAM", "WTWCJTSSJ", "(none)"}, // never stored, still not stored
        {"TESSAM", "Order Print", "0"},
        {"HOTKEY", "WTCX", "577"},
        {"HOTKEY", "CCCX", "578"},
        {"HOTKEY", "ZJMX", "0"},
    };
    for (const auto& w : written)
        EXPECT_EQ(Stored(w.section, w.key), w.value) << w.key;
    PumpPosts();
    // One OK gives one notice, however many values were changed. The assertion also guards the
    // index used below.
    ASSERT_EQ(main.changes.size(), 1u);
    EXPECT_EQ(main.changes[0].first, (WPARAM)0x2000000);
    EXPECT_EQ(main.changes[0].second, 0);
}

TEST_F(SettingsDlgTest, CancelWritesNothingAndTellsNobody)
{
    const std::string before = "[TESSAM]\nOrder Confirm=1\n[SYSTEM]\nAuto Lock=30\n";
    Store(before);
    Driven d;
    d.steps = [&](Driven& d)
    {
        // Two real edits come first, so that Cancel has something to throw away.
        Retype(d.Item(IDC_SETTINGS_AUTOLOCK), "99");
        ClickItem(d.m_hWnd, IDC_SETTINGS_ORDERCONFIRM);
        ClickItem(d.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    // The whole file is compared byte for byte, so even writing the same values back in another
    // layout would fail.
    EXPECT_EQ(testsupport::ReadFileBytes(privateFile), before);
    PumpPosts();
    // Means something only after the pumping above, as a posted notice would otherwise still be
    // waiting in the queue.
    EXPECT_TRUE(main.changes.empty());
}

// An idle time that is no whole number is named in a message; the dialog
// stays open with the field to correct and every other change kept, and
// nothing is written until OK takes a good value.
TEST_F(SettingsDlgTest, ABadIdleTimeKeepsTheDialogOpenWithEveryChange)
{
    // The field takes digits only: left empty, or past what a number holds.
    for (const char* bad : {"", "99999999999"})
    {
        SCOPED_TRACE(bad);
        // Both bad values run in one test and share the fixture. Without clearing, the counts of
        // one box and one notice would add up over the two rounds.
        uitest::ClearShown();
        main.changes.clear();
        const std::string before = "[TESSAM]\nOrder Confirm=1\nOrder Print=1\n[SYSTEM]\nAuto Lock=30\n";
        Store(before);
        Driven d;
        bool open = false, focused = false, stillUnticked = false;
        std::string storedWhileOpen;
        d.steps = [&](Driven& d)
        {
            // Both boxes are stored as 1 and unticked before the bad value goes in, so a dialog
            // that reloaded its fields after the message would show them ticked again.
            ClickItem(d.m_hWnd, IDC_SETTINGS_ORDERCONFIRM);
            ClickItem(d.m_hWnd, IDC_SETTINGS_ORDERPRINT);
            Retype(d.Item(IDC_SETTINGS_AUTOLOCK), bad);
            // The answer has to be queued before the click, because the message box opens and
            // closes inside it.
            uitest::PushAnswer(IDOK);
            ClickItem(d.m_hWnd, IDOK);
            // ContinueModal turns false once the dialog has been told to end, so this catches a
            // close that is already under way while the window is still visible.
            open = d.ContinueModal() && ::IsWindowVisible(d.m_hWnd);
            focused = ::GetFocus() == d.Item(IDC_SETTINGS_AUTOLOCK);
            stillUnticked = !Checked(d.m_hWnd, IDC_SETTINGS_ORDERCONFIRM) && !Checked(d.m_hWnd, IDC_SETTINGS_ORDERPRINT);
            // Read between the two presses of OK. A check after DoModal could not tell an early
            // write from the final one.
            storedWhileOpen = testsupport::ReadFileBytes(privateFile);
            Retype(d.Item(IDC_SETTINGS_AUTOLOCK), "60");
            ClickItem(d.m_hWnd, IDOK);
        };
        EXPECT_EQ(d.DoModal(), IDOK);
        auto boxes = MessageBoxes();
        // OK was pressed twice, but only the press with the bad value may bring up a message.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "请输入一个整数。");
        EXPECT_TRUE(open) << "the dialog stays open";
        EXPECT_TRUE(focused) << "with the idle time to correct";
        EXPECT_TRUE(stillUnticked) << "and the boxes as the user left them";
        EXPECT_EQ(storedWhileOpen, before) << "nothing written yet";
        EXPECT_EQ(Stored("TESSAM", "Order Confirm"), "0");
        EXPECT_EQ(Stored("TESSAM", "Order Print"), "0");
        EXPECT_EQ(Stored("SYSTEM", "Auto Lock"), "60");
        PumpPosts();
        EXPECT_EQ(main.changes.size(), 1u) << "the main window is told once";
    }
}

TEST_F(SettingsDlgTest, AnExtendedReminderIsShownButTheStoredOneStays)
{
    Store("[TESSAM]\nWTSLBZTSSJ=5\n");
    // The extended value wins for display: 8 is shown although 5 is stored. OK without an edit
    // must leave the 5, or the override would become the user's own setting.
    g_nExtWtslbztssj = 8;
    std::string shown;
    Driven d;
    d.steps = [&](Driven& d)
    {
        shown = Text(d.Item(IDC_SETTINGS_QUANTITYREMIND));
        ClickItem(d.m_hWnd, IDOK);
    };
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(shown, "8");
    EXPECT_EQ(Stored("TESSAM", "WTSLBZTSSJ"), "5");
}

TEST_F(SettingsDlgTest, AHotKeyTakenByAnotherPageIsClearedThere)
{
    Store("[HOTKEY]\nWTCX=577\n");
    // Both start at values the checks would refuse, so steps that never ran cannot pass for a
    // result.
    DWORD orders = 1, holdings = 0;
    Driven d;
    d.steps = [&](Driven& d)
    {
        ::SetFocus(d.Item(IDC_SETTINGS_HK_CCCX));
        uitest::TypeKey(d.Item(IDC_SETTINGS_HK_CCCX), Qt::Key_A, Qt::ControlModifier);
        uitest::Pump(d.m_hWnd);
        // Read after the key was handled but before OK: the other page loses its key as soon as
        // the same one is typed, not when the dialog saves.
        orders = d.m_hkOrders.GetHotKey();
        holdings = d.m_hkHoldings.GetHotKey();
        ClickItem(d.m_hWnd, IDOK);
    };
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(orders, 0u);
    EXPECT_EQ(holdings & 0x7FF, 0x241u);
    EXPECT_EQ(Stored("HOTKEY", "WTCX"), "0");
    EXPECT_EQ(Stored("HOTKEY", "CCCX"), "577");
}

TEST_F(SettingsDlgTest, RowsWithoutUseAreLeftOutAndTheDialogIsShorter)
{
    struct Case
    {
        const char* how;
        bool limits;
        LONG param0609;
        bool reminders, print;
    };
    // The case with all rows has to stay first. It supplies the full height and the sizes of the
    // bands that the later cases subtract.
    const Case cases[] = {
        {"all rows", true, 1, true, true},
        {"no product limits", false, 1, false, true},
        {"voucher printing off", true, 0, true, false},
        {"neither", false, 0, false, false},
    };
    int fullHeight = 0, fullOkTop = 0, reminderBand = 0, printBand = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        // Written again for each case, because the OK of the case before has rewritten the file.
        Store("[TESSAM]\nOrder Print=1\nWTSLBZTSSJ=6\n");
        SetLimits(c.limits);
        g_nParam0609 = c.param0609;
        int height = 0, okTop = 0;
        std::vector<std::pair<int, bool>> visible;
        Driven d;
        d.steps = [&](Driven& d)
        {
            CRect w, ok, a, b, p;
            d.GetWindowRect(&w);
            height = w.Height();
            ::GetWindowRect(d.Item(IDOK), &ok);
            // Taken relative to the window's own top, so the place where the dialog opens does not
            // matter.
            okTop = ok.top - w.top;
            for (int id : {IDC_SETTINGS_QUANTITYLABEL, IDC_SETTINGS_QUANTITYREMIND, IDC_SETTINGS_QUANTITYUNIT,
                           IDC_SETTINGS_NOTRADELABEL, IDC_SETTINGS_NOTRADEREMIND, IDC_SETTINGS_NOTRADEUNIT,
                           IDC_SETTINGS_ORDERPRINT})
                visible.push_back({id, ::IsWindowVisible(d.Item(id)) != FALSE});
            if (c.reminders && c.print)
            {
                ::GetWindowRect(d.Item(IDC_SETTINGS_QUANTITYREMIND), &a);
                ::GetWindowRect(d.Item(IDC_SETTINGS_NOTRADEREMIND), &b);
                ::GetWindowRect(d.Item(IDC_SETTINGS_ORDERPRINT), &p);
                // The reminders take two rows, measured from the top of the first field to the
                // bottom of the second, plus the gap of 4 to the next row. The print box is a
                // single row with the same gap.
                reminderBand = b.bottom - a.top + 4;
                printBand = p.Height() + 4;
            }
            ClickItem(d.m_hWnd, IDOK);
        };
        EXPECT_EQ(d.DoModal(), IDOK);
        for (auto& [id, shown] : visible)
            EXPECT_EQ(shown, id == IDC_SETTINGS_ORDERPRINT ? c.print : c.reminders) << id;
        if (c.reminders && c.print)
        {
            fullHeight = height;
            fullOkTop = okTop;
            continue;
        }
        // Each hidden group takes away its own band, and with both hidden the two add up. The
        // height and the OK button must move by the same amount, or the button would sit at the
        // wrong distance from the lower edge.
        int removed = (c.reminders ? 0 : reminderBand) + (c.print ? 0 : printBand);
        EXPECT_EQ(height, fullHeight - removed);
        EXPECT_EQ(okTop, fullOkTop - removed);
        // What is hidden is still written back as it was.
        EXPECT_EQ(Stored("TESSAM", "Order Print"), "1");
        EXPECT_EQ(Stored("TESSAM", "WTSLBZTSSJ"), "6");
    }
}
} // namespace
