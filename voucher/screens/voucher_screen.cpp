// Prints the sample voucher into a PDF file and renders its first page as
// voucher.png in the folder given, and the report as a window with its tool
// bar as report_window.png (scripts/screens).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "voucher/Report.h"
#include "voucher/VoucherOrder.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string pdf = folder + "/voucher.pdf";
    setenv("BRINDLE_PRINT_PDF", pdf.c_str(), 1);

    CReport report;
    // The variables a voucher of the loopback exchange's first investor
    // carries for a buy order of 500 at 12.50.
    const char* values[][2] = {
        {"_khh", "010000000001"}, {"_khxm", "张伟"}, {"_zjlbmc", "身份证"}, {"_zjbh", "110101198001010011"},
        {"_gqdm", "100001"}, {"_gqmc", "兰溪茶业"}, {"_wtlbmc", "买入"}, {"_btsc", "买入"}, {"_wth", "4321"},
        {"_wtsl", "500"}, {"_wtjg", "12.50"}, {"_yybmc", "总部营业部"}, {"_dz", "北京市东城区东长安街1号"},
        {"_yzbm", "100000"}, {"_dh", "010-65550001"}, {"_gyh", "00009999"},
    };
    for (auto& v : values)
        report.SetVariable(v[0], v[1]);
    report.SetVariable("_wtlbsc", VoucherCategoryLine("1", false));
    report.Run(VOUCHER_SAMPLE_TEMPLATE, 3, nullptr);
    if (!report.Printed)
    {
        fprintf(stderr, "voucher: not printed: %s\n", report.LoadError.GetString());
        return 1;
    }
    const std::string command =
        "pdftoppm -png -r 96 -f 1 -l 1 -singlefile '" + pdf + "' '" + folder + "/voucher'";
    if (system(command.c_str()) != 0)
    {
        fprintf(stderr, "voucher: pdftoppm failed\n");
        return 1;
    }
    unlink(pdf.c_str());

    // The report window: an MDI child of a main window, its tool bar in a
    // rebar along the top.
    CWinApp app("voucher_screen");
    auto* main = new CMDIFrameWnd;
    if (!main->Create(nullptr, "Brindlecove", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 420)))
        return 1;
    main->ShowWindow(SW_SHOW);
    app.m_pMainWnd = main;
    auto* window = new CReport;
    window->TemplatePath = VOUCHER_SAMPLE_TEMPLATE;
    if (!window->Create(nullptr, window->Title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(10, 10, 600, 340),
                        main))
        return 1;
    const std::string png = folder + "/report_window.png";
    bool ok = uitest::RenderWindowToPng(window->m_hWnd, png.c_str());
    main->DestroyWindow();
    if (!ok)
    {
        fprintf(stderr, "voucher: %s not written\n", png.c_str());
        return 1;
    }
    return 0;
}
