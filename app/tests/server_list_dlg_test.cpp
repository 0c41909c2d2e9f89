// The server list dialog and its entry dialog, driven by clicks and typing:
// the list's round trip through the profile, the entry dialog's parsing,
// the proxy settings with the protected password, and the save question.
#include "app/ConnectResource.h"
#include "app/ServerEditDlg.h"
#include "app/ServerListDlg.h"
#include "app/tests/ConnectTest.h"
#include "session/ServerList.h"

using namespace connecttest;

namespace
{
using Driven = CDriven<CServerListDlg>;

// Caption by which During finds the entry dialog. Each During call comes before the click that
// opens the dialog, because that click starts the dialog the steps are meant to run in.
const char kEditCaption[] = "服务器设置";

// Every test starts from two entries, 甲 with one address and 乙 with four. SERVERNAME repeats the
// first address of 乙, so the dialog opens with index 1 selected, and KHHQZ supplies the prefix 88.
// Expected values in the tests below lean on these numbers, so a change here has to be carried
// through to them.
class ServerListDlgTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        WriteProfile("[SERVER]\n"
                     "SERVER1=甲,10.0.0.1@7001/tcp\n"
                     "SERVER2=乙,10.0.0.2@7002/tcp;10.0.0.3@7003/tcp;10.0.0.4@7004/tcp;10.0.0.5@7005/tcp\n"
                     "SERVERNAME=10.0.0.2@7002/tcp\n"
                     "[SYSTEM]\nKHHQZ=88\n");
    }

    // Joins the list box lines with "|" so that content and order can be checked in one
    // comparison; the profile above gives "甲|乙", an empty list gives an empty string.
    static std::string Lines(Driven& d)
    {
        std::string s;
        for (int i = 0; i < d.m_list.GetCount(); ++i)
        {
            CString line;
            d.m_list.GetText(i, line);
            s += (i ? "|" : "") + std::string((const char*)line);
        }
        return s;
    }
    static void SelectLine(Driven& d, int line)
    {
        CRect r;
        d.m_list.GetItemRect(line, &r);
        uitest::Click(d.m_list.m_hWnd, r.left + 5, (r.top + r.bottom) / 2);
        uitest::Pump(d.m_hWnd);
    }
};

TEST_F(ServerListDlgTest, ShowsTheProfileAndWritesTheEditedListBack)
{
    Driven d;
    // Filled while the dialog is open and compared after DoModal returns, when its controls can no
    // longer be read.
    std::string shown, selected, prefix, modifyForm;
    d.steps = [&](Driven& d)
    {
        shown = Lines(d);
        selected = std::to_string(d.m_list.GetCurSel());
        prefix = Text(d.Item(IDC_SERVERLIST_PREFIX));
        // Modify the four-address entry and press OK without an edit.
        d.During(kEditCaption,
                 [&](HWND e)
                 {
                     // The form has room for three addresses and shows them with ',' where the
                     // profile has '@'. The fourth address of 乙 has no field, so pressing OK drops
                     // it even without an edit, as the expected SERVER2 below shows.
                     modifyForm = Text(::GetDlgItem(e, IDC_SERVEREDIT_NAME)) + "|" +
                                  Text(::GetDlgItem(e, IDC_SERVEREDIT_ADDRESS1)) + "|" +
                                  Text(::GetDlgItem(e, IDC_SERVEREDIT_ADDRESS2)) + "|" +
                                  Text(::GetDlgItem(e, IDC_SERVEREDIT_ADDRESS3));
                     ClickItem(e, IDOK);
                 });
        ClickItem(d.m_hWnd, IDC_SERVERLIST_MODIFY);
        // Add one typed with commas in the name and ',' with an upper-case
        // protocol in the address.
        d.During(kEditCaption,
                 [&](HWND e)
                 {
                     // A comma separates name and addresses in the stored entry, so it can't
                     // survive in the name: "Lo,cal" is stored as "Local".
                     TypeText(::GetDlgItem(e, IDC_SERVEREDIT_NAME), "Lo,cal");
                     TypeText(::GetDlgItem(e, IDC_SERVEREDIT_ADDRESS2), "127.0.0.1,7100/TCP");
                     ClickItem(e, IDOK);
                 });
        ClickItem(d.m_hWnd, IDC_SERVERLIST_ADD);
        ClickItem(d.m_hWnd, IDOK);
    };
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(shown, "甲|乙");
    EXPECT_EQ(selected, "1");
    EXPECT_EQ(prefix, "88");
    EXPECT_EQ(modifyForm, "乙|10.0.0.2,7002/tcp|10.0.0.3,7003/tcp|10.0.0.4,7004/tcp");
    // The entry nobody opened must come back exactly as it was read.
    EXPECT_EQ(Read("SERVER", "SERVER1"), "甲,10.0.0.1@7001/tcp");
    EXPECT_EQ(Read("SERVER", "SERVER2"), "乙,10.0.0.2@7002/tcp;10.0.0.3@7003/tcp;10.0.0.4@7004/tcp");
    EXPECT_EQ(Read("SERVER", "SERVER3"), "Local,127.0.0.1@7100/tcp");
    EXPECT_EQ(Read("SERVER", "SERVER4"), "(none)");
    CStringArray entries;
    // Reads the written keys back through the session code as well, so that the dialog's writing
    // and that reader agree on the format and on where the list ends.
    ReadServerList(entries, "SERVER", "SERVER");
    EXPECT_EQ(entries.GetSize(), 3);
}

TEST_F(ServerListDlgTest, EntryDialogKeepsBadInputOpenWithTheFocusOnIt)
{
    // An address without '/' is cleared and, being the only one, keeps the
    // dialog open on the first address; an empty name keeps it open on the
    // name. Cancel then leaves the list as it was.
    Driven d;
    std::string afterBadAddress, focusAfterAddress, focusAfterName;
    bool stillOpen = false;
    d.steps = [&](Driven& d)
    {
        d.During(kEditCaption,
                 [&](HWND e)
                 {
                     TypeText(::GetDlgItem(e, IDC_SERVEREDIT_NAME), "X");
                     TypeText(::GetDlgItem(e, IDC_SERVEREDIT_ADDRESS1), "1.2.3.4,80");
                     ClickItem(e, IDOK);
                     afterBadAddress = Text(::GetDlgItem(e, IDC_SERVEREDIT_ADDRESS1));
                     // Focus has to be read before the next input moves it. It is kept as the
                     // control's ID in text form, so a step that never ran leaves an empty string
                     // and fails the comparison.
                     focusAfterAddress = std::to_string(::GetDlgCtrlID(::GetFocus()));
                     // A lone comma counts as an empty name, since commas are removed from names.
                     // The address typed next is valid, which leaves the name as the only reason
                     // to refuse OK.
                     Retype(::GetDlgItem(e, IDC_SERVEREDIT_NAME), ",");
                     TypeText(::GetDlgItem(e, IDC_SERVEREDIT_ADDRESS1), "1.2.3.4,80/tcp");
                     ClickItem(e, IDOK);
                     focusAfterName = std::to_string(::GetDlgCtrlID(::GetFocus()));
                     // Taken after both refused OKs and before Cancel, the only moment that proves
                     // neither of them closed the dialog.
                     stillOpen = ::IsWindow(e) && ::IsWindowVisible(e);
                     ClickItem(e, IDCANCEL);
                 });
        ClickItem(d.m_hWnd, IDC_SERVERLIST_ADD);
        ClickItem(d.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(afterBadAddress, "");
    EXPECT_EQ(focusAfterAddress, std::to_string(IDC_SERVEREDIT_ADDRESS1));
    EXPECT_EQ(focusAfterName, std::to_string(IDC_SERVEREDIT_NAME));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(MessageBoxes().empty()); // nothing was changed: no question
    EXPECT_EQ(Read("SERVER", "SERVER3"), "(none)");
}

// The first click deletes the selected 乙. No line is selected by hand before the second click, so
// the dialog itself must move the selection to 甲 for the list to become empty.
TEST_F(ServerListDlgTest, DeletingTheLastEntryEndsTheListAtTheFirstKey)
{
    Driven d;
    d.steps = [&](Driven& d)
    {
        ClickItem(d.m_hWnd, IDC_SERVERLIST_DELETE);
        ClickItem(d.m_hWnd, IDC_SERVERLIST_DELETE);
        ClickItem(d.m_hWnd, IDC_SERVERLIST_DELETE); // nothing left to delete
        ClickItem(d.m_hWnd, IDOK);
    };
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(Read("SERVER", "SERVER1"), "(none)");
    CStringArray entries;
    ReadServerList(entries, "SERVER", "SERVER");
    EXPECT_EQ(entries.GetSize(), 0);
}

// Only a change to the list raises the save question. Answering No discards both the entry and the
// prefix; answering Yes stores both, so the prefix goes from 88 to 77 although it would not have
// caused the question by itself.
TEST_F(ServerListDlgTest, CancelAsksOnlyAfterTheListChanged)
{
    struct Case
    {
        const char* how;
        bool addEntry;
        // Zero can stand for "no question" because IDYES and IDNO are both nonzero.
        int answer; // 0: no question expected
        const char* server3;
        const char* prefix;
    };
    const Case cases[] = {
        {"prefix only: dropped without a question", false, 0, "(none)", "88"},
        {"added, answered No", true, IDNO, "(none)", "88"},
        {"added, answered Yes", true, IDYES, "N,9.9.9.9@1/tcp", "77"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        // The framework runs SetUp once per test, not once per case, so it is called again here to
        // give each case the original profile.
        SetUp();
        // The answer must be queued before DoModal, as the message box comes up while the dialog
        // is closing. It is queued only where a box is expected.
        if (c.answer)
            uitest::PushAnswer(c.answer);
        Driven d;
        d.steps = [&](Driven& d)
        {
            Retype(d.Item(IDC_SERVERLIST_PREFIX), "77");
            if (c.addEntry)
            {
                d.During(kEditCaption,
                         [&](HWND e)
                         {
                             TypeText(::GetDlgItem(e, IDC_SERVEREDIT_NAME), "N");
                             TypeText(::GetDlgItem(e, IDC_SERVEREDIT_ADDRESS1), "9.9.9.9,1/tcp");
                             ClickItem(e, IDOK);
                         });
                ClickItem(d.m_hWnd, IDC_SERVERLIST_ADD);
            }
            uitest::TypeKey(d.m_hWnd, Qt::Key_Escape);
            uitest::Pump(d.m_hWnd);
        };
        // Leaving with Escape yields IDCANCEL in every case, even when Yes has saved the changes.
        EXPECT_EQ(d.DoModal(), IDCANCEL);
        auto boxes = MessageBoxes();
        // Fatal on a mismatch, because boxes[0] is read next.
        ASSERT_EQ(boxes.size(), c.answer ? 1u : 0u);
        if (c.answer)
        {
            EXPECT_EQ(boxes[0].text, "接口服务器信息已修改，是否保存？");
            EXPECT_EQ(boxes[0].caption, "服务器信息");
            EXPECT_EQ(boxes[0].flags, (UINT)(MB_ICONQUESTION | MB_YESNO));
        }
        EXPECT_EQ(Read("SERVER", "SERVER3"), c.server3);
        EXPECT_EQ(Read("SYSTEM", "KHHQZ"), c.prefix);
    }
}

TEST_F(ServerListDlgTest, ProxyKindsEnableTheirFieldsAndAreStoredByType)
{
    struct Case
    {
        const char* how;
        int radio; // 0: leave the kind the check box chose
        // Serves twice: as the expected enabled state of the user and password fields, and as the
        // switch for typing into them.
        bool credentials;
        const char* type;
    };
    const Case cases[] = {
        {"switching on chooses SOCK5", 0, true, "5"},
        {"SOCK4 has no user or password", IDC_SERVERLIST_SOCKS4, false, "4"},
        {"HTTP", IDC_SERVERLIST_HTTP, true, "80"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        // Restores a profile without proxy keys, so the proxy starts switched off and the address
        // field disabled in every case, whatever the previous one stored.
        SetUp();
        Driven d;
        bool userOn = false, passwordOn = false, addressOffBefore = false, socks5 = false;
        d.steps = [&](Driven& d)
        {
            addressOffBefore = !::IsWindowEnabled(d.Item(IDC_SERVERLIST_PROXYADDR));
            ClickItem(d.m_hWnd, IDC_SERVERLIST_USEPROXY);
            // Checked before any radio button is clicked, so it shows the choice made by the check
            // box alone.
            socks5 = ::SendMessage(d.Item(IDC_SERVERLIST_SOCKS5), BM_GETCHECK, 0, 0) == BST_CHECKED;
            if (c.radio)
                ClickItem(d.m_hWnd, c.radio);
            userOn = ::IsWindowEnabled(d.Item(IDC_SERVERLIST_PROXYUSER));
            passwordOn = ::IsWindowEnabled(d.Item(IDC_SERVERLIST_PROXYPASSWORD));
            TypeText(d.Item(IDC_SERVERLIST_PROXYADDR), "192.168.1.9");
            Retype(d.Item(IDC_SERVERLIST_PROXYPORT), "1080");
            if (c.credentials)
            {
                TypeText(d.Item(IDC_SERVERLIST_PROXYUSER), "u1");
                TypeText(d.Item(IDC_SERVERLIST_PROXYPASSWORD), "s3cret");
            }
            ClickItem(d.m_hWnd, IDOK);
        };
        EXPECT_EQ(d.DoModal(), IDOK);
        EXPECT_TRUE(addressOffBefore);
        EXPECT_TRUE(socks5);
        EXPECT_EQ(userOn, c.credentials);
        EXPECT_EQ(passwordOn, c.credentials);
        EXPECT_EQ(Read("SERVER", "PROXYTYPE"), c.type);
        EXPECT_EQ(Read("SERVER", "PROXYADDR"), "192.168.1.9");
        EXPECT_EQ(Read("SERVER", "PROXYPORT"), "1080");
        EXPECT_EQ(Read("SERVER", "PROXYPWD"), "(none)");
        tagPROXYINFO proxy;
        // Fatal on failure, since the fields of proxy are set by this call alone.
        ASSERT_TRUE(ReadProxySettings("SERVER", &proxy));
        if (c.credentials)
        {
            // Stored protected, read back in the clear by the connection set-up.
            EXPECT_EQ(Read("SERVER", "PROXYPASSWORD").find("s3cret"), std::string::npos);
            EXPECT_STREQ(proxy.szPassword, "s3cret");
            EXPECT_STREQ(proxy.szUser, "u1");
        }
    }
}

TEST_F(ServerListDlgTest, StoredProxyIsShownAndTurningItOffKeepsTheFields)
{
    // Replaces the fixture's profile. The password is protected at run time because the dialog
    // expects the protected form under PROXYPASSWORD and must show "pw" in the clear.
    WriteProfile("[SERVER]\nSERVER1=甲,10.0.0.1@7001/tcp\nPROXYTYPE=80\nPROXYADDR=10.1.1.1\nPROXYPORT=8080\n"
                 "PROXYUSER=bob\nPROXYPASSWORD=" +
                 std::string((const char*)ProtectProxyPassword("pw")) + "\n");
    Driven d;
    std::string password, user;
    bool http = false;
    d.steps = [&](Driven& d)
    {
        password = Text(d.Item(IDC_SERVERLIST_PROXYPASSWORD));
        user = Text(d.Item(IDC_SERVERLIST_PROXYUSER));
        http = ::SendMessage(d.Item(IDC_SERVERLIST_HTTP), BM_GETCHECK, 0, 0) == BST_CHECKED;
        // The stored type 80 opens the dialog with the proxy on, so this one click turns it off.
        // Off is stored as type 0, while address, port and user stay for later use.
        ClickItem(d.m_hWnd, IDC_SERVERLIST_USEPROXY);
        ClickItem(d.m_hWnd, IDOK);
    };
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(password, "pw");
    EXPECT_EQ(user, "bob");
    EXPECT_TRUE(http);
    EXPECT_EQ(Read("SERVER", "PROXYTYPE"), "0");
    EXPECT_EQ(Read("SERVER", "PROXYADDR"), "10.1.1.1");
    EXPECT_EQ(Read("SERVER", "PROXYPORT"), "8080");
    EXPECT_EQ(Read("SERVER", "PROXYUSER"), "bob");
    EXPECT_NE(Read("SERVER", "PROXYPASSWORD"), "pw");
    // The list itself was not changed, so it is not rewritten.
    EXPECT_EQ(Read("SERVER", "SERVER2"), "(none)");
}

// Address, port and user are taken over in that order, and a port that does not parse stops the
// transfer there. The new address is therefore saved while port and user keep their stored values,
// and the dialog still closes with IDOK after one message.
TEST_F(ServerListDlgTest, APortThatIsNoNumberIsReportedAndTheRestStillSaved)
{
    WriteProfile("[SERVER]\nSERVER1=甲,10.0.0.1@7001/tcp\nPROXYTYPE=5\nPROXYADDR=10.1.1.1\nPROXYPORT=1080\n"
                 "PROXYUSER=bob\n");
    Driven d;
    d.steps = [&](Driven& d)
    {
        // Address and user are both edited, one on each side of the port in the transfer order, so
        // the results show where it stopped.
        Retype(d.Item(IDC_SERVERLIST_PROXYADDR), "10.2.2.2");
        // The port edit takes digits only; its text is set as a paste would.
        ::SetWindowText(d.Item(IDC_SERVERLIST_PROXYPORT), "x1");
        Retype(d.Item(IDC_SERVERLIST_PROXYUSER), "eve");
        ClickItem(d.m_hWnd, IDOK);
    };
    EXPECT_EQ(d.DoModal(), IDOK);
    auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, AFX_IDP_PARSE_INT);
    EXPECT_EQ(Read("SERVER", "PROXYADDR"), "10.2.2.2"); // taken before the port
    EXPECT_EQ(Read("SERVER", "PROXYPORT"), "1080");      // kept
    EXPECT_EQ(Read("SERVER", "PROXYUSER"), "bob");       // taken after: kept
}
} // namespace
