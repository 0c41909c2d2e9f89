// The update dialog against the loopback exchange, driven by clicks: the
// list, a whole run that writes the files and asks for a restart, a file
// in the way swapped in through CACHE with the old one kept in BACKUP,
// every refusal reported once with nothing of the refused file written, a
// list of nothing but an unsafe name, and 取 消 during a run.
#include <condition_variable>
#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include "app/SettingsResource.h"
#include "app/UpgradeDlg.h"
#include "app/UpgradeFiles.h"
#include "app/tests/UpgradeTest.h"
#include "sim/SimBusiness.h"
#include "platform/core/File.h"
#include "tests/support/DialogDrive.h"

namespace
{
using namespace upgradetest;
using namespace dialogdrive;
using testsupport::ReadFileBytes;
using Driven = CDrivenDialog<CUpgradeDlg>;

const char kCaption[] = "在级升级";
const char kSuccess[] = "程序升级成功，点[确认]重新运行。";

// True for folders as well as files, so it also notices a folder left at a name.
bool Exists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Drops the quit message that a restart posts, so that it ends no later
// loop of the test.
bool TakeQuit()
{
    MSG m;
    // Both ends of the filter are WM_QUIT, so other messages stay in the queue. The result tells
    // whether a restart was asked for, and the tests use it as a check as well as for clearing up.
    return ::PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

class UpgradeDlgTest : public UpgradeFixture
{
protected:
    void SetUp() override
    {
        UpgradeFixture::SetUp();
        uitest::ClearAnswers();
        uitest::ClearShown();
        // The run reports through message boxes. They answer themselves here and are recorded for
        // MessageBoxes().
        uitest::SetAutoAnswer(true);
        g_bRestartAfterClose = 0;
    }
    void TearDown() override
    {
        uitest::SetAutoAnswer(false);
        g_bRestartAfterClose = 0;
        // Done here too, because a test that stopped at a failed assertion may not have reached
        // its own TakeQuit.
        TakeQuit();
        UpgradeFixture::TearDown();
    }
    // Waits for the list, clicks 升 级 and waits until the run has ended.
    static bool Upgrade(Driven& d)
    {
        // Cancel is disabled while the list is being fetched, so its becoming enabled marks the
        // list as complete.
        if (!PumpUntil([&] { return ::IsWindowEnabled(d.Item(IDCANCEL)) != FALSE; }, d.m_hWnd))
            return false;
        ClickItem(d.m_hWnd, IDOK);
        // Ends when the dialog has closed, or when the run flag is down and a message has been
        // shown. A run that stops without a message never meets this, so the cancel test does its
        // own waiting.
        return PumpUntil([&] { return !d.Running() || (!(d.m_nFlags.load() & CUpgradeDlg::FLAG_RUNNING) &&
                                                       !MessageBoxes().empty()); },
                         d.m_hWnd);
    }
    // The bytes as they lie in the simulator's data folder, to compare with what was written. It
    // hides the function of the same name in UpgradeFixture, which gives the entry on the
    // exchange, so tests that want the entry write UpgradeFixture::Offered.
    std::string Offered(const char* name) { return ReadFileBytes(testsupport::SimFixture::DataDir() + "/updates/" + name); }
};

TEST_F(UpgradeDlgTest, AWholeRunWritesEveryFileAndAsksForARestart)
{
    Driven d;
    d.m_strFolder = folder.path().c_str();
    std::string status;
    bool okEnabled = false;
    d.steps = [&](Driven& d)
    {
        // Waits here as well as in Upgrade, because the status and the button have to be read
        // between the arrival of the list and the click. The second wait is then met at once.
        ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(d.Item(IDCANCEL)) != FALSE; }, d.m_hWnd));
        status = WindowText(d.Item(IDC_UPGRADE_STATUS));
        okEnabled = ::IsWindowEnabled(d.Item(IDOK)) != FALSE;
        EXPECT_TRUE(Upgrade(d));
        // A restart may already have ended the dialog, so Cancel is clicked only if it is still
        // open.
        if (d.Running())
            ClickItem(d.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(status, "共(3)个可升级项，点击[升级]开始下载文件。");
    EXPECT_TRUE(okEnabled);
    auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kSuccess);
    EXPECT_EQ(boxes[0].caption, kCaption);
    EXPECT_EQ(boxes[0].flags, (UINT)MB_ICONINFORMATION);
    EXPECT_EQ(g_bRestartAfterClose, 1);
    // Checks that the quit message was posted and removes it in the same step, so the query below
    // and later tests do not meet it.
    EXPECT_TRUE(TakeQuit());
    // Written under the upper-cased names, with the server's write time.
    EXPECT_EQ(ReadFileBytes(Path("README.TXT")), Offered("ReadMe.txt"));
    EXPECT_EQ(ReadFileBytes(Path("SKIN/QUOTE.INI")), Offered("skin/quote.ini"));
    EXPECT_EQ(ReadFileBytes(Path("QUOTES.DAT")), Offered("quotes.dat"));
    CFixRecord list;
    QueryUpgradeList(&comm, &list, folder.path().c_str());
    // Asks the server again about the same folder. The list is empty only if the files carry the
    // server's write times, so this checks the times as well as the presence of the files.
    EXPECT_EQ(list.GetCount(), 0); // nothing older is left
    EXPECT_FALSE(Exists(Path("CACHE/README.TXT")));
}

TEST_F(UpgradeDlgTest, AFileInTheWayGoesThroughCacheAndTheOldOneToBackup)
{
    OfferOnly({"ReadMe.txt"});
    // Something that cannot be replaced in place stands at the name.
    ASSERT_TRUE(CreateDirectory(Path("ReadMe.txt").c_str(), nullptr));
    // With a file inside, the folder can be neither overwritten nor simply removed, which forces
    // the way through CACHE. The text "old" later proves that the folder was moved and not made
    // anew.
    testsupport::WriteFileBytes(Path("ReadMe.txt/inside"), "old");
    // Older than the offered file (2023-11-14).
    struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    // Set after the file inside was written, since adding an entry to a folder renews the folder's
    // own time.
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("ReadMe.txt").c_str(), times, 0), 0);
    // Worked out before the run, while the old item still stands at the name with its old time.
    // Afterwards the same call would meet the new file.
    const std::string backup = (const char*)MakeBackupName("ReadMe.txt", folder.path().c_str());
    ASSERT_EQ(backup.substr(0, 7), "ReadMe.");
    Driven d;
    d.m_strFolder = folder.path().c_str();
    d.steps = [&](Driven& d)
    {
        EXPECT_TRUE(Upgrade(d));
        if (d.Running())
            ClickItem(d.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kSuccess);
    // The existing spelling is kept; the old one is in BACKUP by its time.
    EXPECT_EQ(ReadFileBytes(Path("ReadMe.txt")), Offered("ReadMe.txt"));
    // The folder arrives in BACKUP whole, with its content.
    EXPECT_EQ(ReadFileBytes(Path("BACKUP/" + backup + "/inside")), "old");
    EXPECT_FALSE(Exists(Path("CACHE/README.TXT")));
    EXPECT_EQ(g_bRestartAfterClose, 1);
}

// A download answer of the test's making for every file: refused, cut short
// or with a wrong inflated length.
void ServeBroken(sim::SimServer& server, const std::string& how)
{
    // Takes the place of the server's download handler, so it stays in force until the real one is
    // registered again. The test that uses it does so at the end of each case.
    server.Register("191002",
                    [how](sim::Session&, const sim::Request&, sim::Reply& y)
                    {
                        if (how == "refused")
                        {
                            y.Error(-1, "没有这个文件");
                            return;
                        }
                        std::string data(1000, 'a');
                        long long inflated = 1000, compression = 0;
                        // Only "short" sends less than announced: 900 bytes against 1000. The
                        // other ways send all they announce, so each case breaks a single thing.
                        std::string sent = how == "short" ? data.substr(0, 900) : data;
                        long long announced = 1000;
                        if (how == "length")
                        {
                            // compressBound gives room for the worst case. compress2 then sets n
                            // to the true size, and the text is cut to that.
                            uLongf n = compressBound(data.size());
                            sent.assign(n, '\0');
                            compress2((Bytef*)sent.data(), &n, (const Bytef*)data.data(), data.size(), 6);
                            sent.resize(n);
                            // The announced size is that of the compressed data and is correct.
                            // Only the inflated length is wrong, 999 for data that unpacks to
                            // 1000, so the fault shows up after unpacking and not during the
                            // transfer.
                            announced = (long long)n;
                            compression = 1;
                            inflated = 999;
                        }
                        // An answer has two rows: first the description with compression, sizes
                        // and time, then the bytes themselves.
                        y.Row(sim::Items()
                                  .Add(507, 1)
                                  .Add(1506, compression)
                                  .Add(1304, announced)
                                  .Add(1303, inflated)
                                  .Add(1404, "20260101-120000"));
                        y.Row(sim::Items().Add(507, 1).AddRaw(sent));
                    });
}

TEST_F(UpgradeDlgTest, EveryRefusalIsReportedOnceAndWritesNothing)
{
    struct Case
    {
        const char* how;
        std::function<void()> arrange;
        // The start of the expected text, not all of it. The case that sends too little ends at
        // "[" because the reason that follows is left open.
        const char* message;
    };
    const Case cases[] = {
        {"a signature of other bytes",
         [this]
         {
             // The simulator's updates are shared with the server, so they are touched only under
             // the exchange's lock.
             std::lock_guard<std::mutex> g(sim.Exchange().mutex);
             // Flips one bit and leaves the length alone, so the signature has the right form and
             // fails only when it is verified.
             UpgradeFixture::Offered("ReadMe.txt")->signature[5] ^= 1;
         },
         "更新失败\n文件README.TXT的发布者签名验证失败，未写入"},
        {"no signature on the server",
         [this]
         {
             std::lock_guard<std::mutex> g(sim.Exchange().mutex);
             UpgradeFixture::Offered("ReadMe.txt")->signature.clear();
         },
         "更新失败\n文件README.TXT没有发布者签名，未写入"},
        {"no publisher key here", [this] { DeleteFile(Path("publisher.pem").c_str()); },
         "更新失败\n程序目录缺少发布者公钥(publisher.pem)，文件README.TXT未写入"},
        {"download refused", [this] { ServeBroken(sim.Server(), "refused"); }, "下载文件(README.TXT)失败[没有这个文件]"},
        {"1000 announced, 900 sent", [this] { ServeBroken(sim.Server(), "short"); }, "下载文件(README.TXT)失败["},
        {"inflated length differs", [this] { ServeBroken(sim.Server(), "length"); }, "更新失败\n解压README.TXT长度异常"},
    };
    OfferOnly({"ReadMe.txt"});
    // Kept before the loop, because two of the cases change or empty it and the end of every round
    // puts it back.
    const std::string signature = UpgradeFixture::Offered("ReadMe.txt")->signature;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        uitest::ClearShown();
        // Comes before arrange, so that the key file deleted by one case is there again for the
        // next.
        TrustExchangeKey();
        c.arrange();
        Driven d;
        d.m_strFolder = folder.path().c_str();
        bool okEnabled = true, cancelEnabled = false;
        d.steps = [&](Driven& d)
        {
            EXPECT_TRUE(Upgrade(d));
            // Unlike a success, a refusal leaves the dialog open. Only Cancel can be used then, as
            // the two button states below show.
            EXPECT_TRUE(d.Running());
            okEnabled = ::IsWindowEnabled(d.Item(IDOK)) != FALSE;
            cancelEnabled = ::IsWindowEnabled(d.Item(IDCANCEL)) != FALSE;
            ClickItem(d.m_hWnd, IDCANCEL);
        };
        EXPECT_EQ(d.DoModal(), IDCANCEL);
        auto boxes = MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        // Compares as many bytes as the expected text has, so a message may go on after it.
        EXPECT_EQ(boxes[0].text.substr(0, strlen(c.message)), c.message);
        EXPECT_EQ(boxes[0].caption, kCaption);
        EXPECT_EQ(boxes[0].flags, (UINT)MB_ICONEXCLAMATION);
        EXPECT_FALSE(okEnabled);
        EXPECT_TRUE(cancelEnabled);
        EXPECT_FALSE(Exists(Path("README.TXT")));
        // The cache is checked too: a refused file must not be left there either, where it would
        // lie ready to be swapped in.
        EXPECT_FALSE(Exists(Path("CACHE/README.TXT")));
        EXPECT_EQ(g_bRestartAfterClose, 0);
        EXPECT_FALSE(TakeQuit());
        // The exchange as it was: the signature and the download handler.
        {
            std::lock_guard<std::mutex> g(sim.Exchange().mutex);
            UpgradeFixture::Offered("ReadMe.txt")->signature = signature;
        }
        // Registers the simulator's own functions again, which replaces a broken download handler.
        // It does no harm after the cases that never set one.
        sim::RegisterAccountFunctions(sim.Server(), sim.Exchange());
    }
}

TEST_F(UpgradeDlgTest, OnlyAnUnsafeNameOnOfferMeansNothingToUpdate)
{
    {
        // The block ends before the dialog opens, so the lock is free when the server needs it to
        // answer.
        std::lock_guard<std::mutex> g(sim.Exchange().mutex);
        sim.Exchange().updates.clear();
        sim::SimExchange::UpdateFile evil;
        evil.row.Set(1812, "..\\outside.txt").Set(1509, "tessam").Set(1404, "20260101-120000");
        evil.data = "x";
        sim.Exchange().updates.push_back(evil);
    }
    Driven d;
    // The program folder lies one level down, so the offered name with its step upwards would land
    // in the test's own folder, where Path("outside.txt") looks for it.
    d.m_strFolder = folder.file("program").c_str();
    CreateDirectory(d.m_strFolder, nullptr);
    std::string status;
    bool okEnabled = true;
    d.steps = [&](Driven& d)
    {
        ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(d.Item(IDCANCEL)) != FALSE; }, d.m_hWnd));
        status = WindowText(d.Item(IDC_UPGRADE_STATUS));
        okEnabled = ::IsWindowEnabled(d.Item(IDOK)) != FALSE;
        ClickItem(d.m_hWnd, IDOK); // disabled: nothing happens
        ClickItem(d.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(status, "没有发现可升级的更新程序。");
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(Exists(Path("outside.txt")));
    // The file is not even asked for: the name is dropped when the list is made, not when the file
    // is written. It is counted in upper case, the form in which the dialog requests names.
    EXPECT_EQ(Downloads("..\\OUTSIDE.TXT"), 0);
}

TEST_F(UpgradeDlgTest, CancelDuringARunFinishesTheFileAndStopsThere)
{
    OfferOnly({"ReadMe.txt", "quotes.dat"});
    // The first download waits until the test has pressed 取 消.
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, released = false;
    // A pointer captured by value, while the mutex, the condition and the two flags are captured
    // by reference and belong to this test.
    sim::SimExchange* ex = &sim.Exchange();
    sim.Server().Register("191002",
                          [&, ex](sim::Session&, const sim::Request& r, sim::Reply& y)
                          {
                              std::string name = r.items.Get(1812);
                              // Only the file itself waits. The request for its signature ends in
                              // .SIG and goes straight through.
                              if (name == "README.TXT")
                              {
                                  std::unique_lock<std::mutex> hold(m);
                                  entered = true;
                                  cv.notify_all();
                                  // The limit of ten seconds lets the handler go on if the test
                                  // fails before it releases it, so the server is not held up for
                                  // good.
                                  cv.wait_for(hold, std::chrono::seconds(10), [&] { return released; });
                              }
                              // A signature is requested as the file's name with .SIG added.
                              // README.TXT.SIG has 14 characters, and cutting four gives
                              // README.TXT, the name looked up below.
                              bool sig = name.size() > 4 && name.substr(name.size() - 4) == ".SIG";
                              std::string base = sig ? name.substr(0, name.size() - 4) : name;
                              // Taken only after the wait is over, so the exchange is not locked
                              // while the handler stands still.
                              std::lock_guard<std::mutex> g(ex->mutex);
                              for (auto& u : ex->updates)
                              {
                                  // The exchange keeps names in the spelling offered, but requests
                                  // come in upper case, so the name is raised before it is
                                  // compared.
                                  std::string upper = u.row.Get(1812);
                                  for (auto& ch : upper)
                                      ch = (char)toupper((unsigned char)ch);
                                  if (upper != base)
                                      continue;
                                  const std::string& data = sig ? u.signature : u.data;
                                  // Nothing is compressed here, so the announced and the inflated
                                  // length are the same.
                                  y.Row(sim::Items()
                                            .Add(507, 1)
                                            .Add(1506, 0)
                                            .Add(1304, (long long)data.size())
                                            .Add(1303, (long long)data.size())
                                            .Add(1404, u.row.Get(1404)));
                                  y.Row(sim::Items().Add(507, 1).AddRaw(data));
                                  return;
                              }
                              y.Error(-1, "没有这个文件");
                          });
    Driven d;
    d.m_strFolder = folder.path().c_str();
    bool stayed = false, okEnabled = true;
    d.steps = [&](Driven& d)
    {
        ASSERT_TRUE(PumpUntil([&] { return ::IsWindowEnabled(d.Item(IDCANCEL)) != FALSE; }, d.m_hWnd));
        ClickItem(d.m_hWnd, IDOK);
        // Cancel must fall inside the download, so the test waits until the handler reports that
        // it was entered. Pumping meanwhile keeps the dialog's messages moving.
        ASSERT_TRUE(PumpUntil(
            [&]
            {
                std::lock_guard<std::mutex> hold(m);
                return entered;
            },
            d.m_hWnd));
        ClickItem(d.m_hWnd, IDCANCEL); // asks the run to stop
        // Read while the download is still held: the first Cancel must not close the dialog under
        // a running transfer.
        stayed = d.Running();
        {
            std::lock_guard<std::mutex> hold(m);
            // Set under the mutex that the handler waits with, so that the wake-up cannot slip in
            // between its check and its sleep.
            released = true;
        }
        cv.notify_all();
        ASSERT_TRUE(PumpUntil([&] { return !(d.m_nFlags.load() & CUpgradeDlg::FLAG_RUNNING); }, d.m_hWnd));
        // Runs for its full limit of 100, so that messages still queued when the flag drops are
        // handled before the buttons are read.
        PumpUntil([] { return false; }, d.m_hWnd, 100);
        okEnabled = ::IsWindowEnabled(d.Item(IDOK)) != FALSE;
        ClickItem(d.m_hWnd, IDCANCEL); // now it closes, without a restart
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(okEnabled);
    // A run stopped by the user reports neither success nor failure.
    EXPECT_TRUE(MessageBoxes().empty());
    // The file in progress is finished and complete, not cut off at the moment of the click.
    EXPECT_EQ(ReadFileBytes(Path("README.TXT")), Offered("ReadMe.txt"));
    EXPECT_FALSE(Exists(Path("QUOTES.DAT")));
    // Not just unwritten but never requested: the stop takes effect before the next file begins.
    EXPECT_EQ(Downloads("QUOTES.DAT"), 0);
    EXPECT_EQ(g_bRestartAfterClose, 0);
    EXPECT_FALSE(TakeQuit());
}
} // namespace
