// brindle_screens [folder]: renders the sample windows to PNG files
// (default build/screens), headless unless a display is asked for.
#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/screens/sample_ids.h"

// Builds the sample dialog, fills its controls, saves it as a PNG and then has the frame sample do
// the same in the same folder. Each file written is printed to standard output, while a failure
// goes to standard error and ends the run with code 1, so a failed dialog means no frame picture.
bool RenderFrameSample(const std::string& out);

static void Fill(CDialog& dlg)
{
    dlg.SetDlgItemText(IDC_CODE, "600001");
    dlg.SetDlgItemText(IDC_PASSWORD, "123456");
    dlg.SetDlgItemText(IDC_QUANTITY, "1000");
    dlg.SetDlgItemText(IDC_NOTE, "委托备注：\r\n挂单价格以成交时为准");
    // The strings go in before CB_SETCURSEL, which selects by index and needs the item to exist.
    for (const char* s : {"限价委托", "市价委托", "意向委托"})
        dlg.SendDlgItemMessage(IDC_KIND, CB_ADDSTRING, 0, (LPARAM)s);
    dlg.SendDlgItemMessage(IDC_KIND, CB_SETCURSEL, 0, 0);
    for (const char* s : {"股权交易市场", "产权交易市场"})
        dlg.SendDlgItemMessage(IDC_MARKET, CB_ADDSTRING, 0, (LPARAM)s);
    dlg.SendDlgItemMessage(IDC_MARKET, CB_SETCURSEL, 1, 0);
    for (const char* s : {"600001 示例股权一", "600002 示例股权二", "600003 示例股权三", "600004 示例股权四"})
        dlg.SendDlgItemMessage(IDC_LIST, LB_ADDSTRING, 0, (LPARAM)s);
    dlg.SendDlgItemMessage(IDC_LIST, LB_SETCURSEL, 1, 0);
    dlg.CheckRadioButton(IDC_BUY, IDC_SELL, IDC_BUY);
    dlg.CheckDlgButton(IDC_CONFIRM, BST_CHECKED);
#ifdef PBM_SETPOS
    dlg.SendDlgItemMessage(IDC_PROGRESS, PBM_SETPOS, 60, 0);
#endif
}

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin while being constructed.
    // A value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::string out = argc > 1 ? argv[1] : "build/screens";
    QDir().mkpath(QString::fromLocal8Bit(out.c_str()));
    CDialog dlg;
    if (!dlg.Create(IDD_SAMPLE)) {
        std::fprintf(stderr, "brindle_screens: the sample dialog was not created\n");
        return 1;
    }
    Fill(dlg);
    dlg.ShowWindow(SW_SHOW);
    std::string png = out + "/sample_dialog.png";
    if (!uitest::RenderWindowToPng(dlg.m_hWnd, png.c_str())) {
        std::fprintf(stderr, "brindle_screens: cannot write %s\n", png.c_str());
        return 1;
    }
    std::printf("%s\n", png.c_str());
    dlg.DestroyWindow();
    // It prints its own path on success, so only failure is reported here.
    if (!RenderFrameSample(out)) {
        std::fprintf(stderr, "brindle_screens: the sample frame was not rendered\n");
        return 1;
    }
    return 0;
}
