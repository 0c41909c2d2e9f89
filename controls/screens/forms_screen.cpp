// brindle_controls_screens [folder]: a sample order form built from the
// entry controls (edits with hints, a password field with its keyboard
// button, skinned buttons, dictionary combos, the colour picker), with a
// warning balloon at a field and the soft keyboard open, drawn into one PNG.
#include <QApplication>
#include <QDir>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "controls/BalloonTip.h"
#include "controls/ColorPickCtrl.h"
#include "controls/FlexButton.h"
#include "controls/FlexComboBox.h"
#include "controls/FlexDialog.h"
#include "controls/FlexEdit.h"
#include "controls/SecureKeyboardDlg.h"
#include "controls/res/controls_ids.h"
#include "platform/ui/UiTest.h"

namespace
{
// The ids run on from 100, so the last label is 114. The template and the SubclassDlgItem calls
// must use the same id for a control, as it is the only link between them.
enum
{
    IDC_CODE = 100,
    IDC_KIND,
    IDC_PRICE,
    IDC_QTY,
    IDC_PASS,
    IDC_COLOR,
    IDC_BUY,
    IDC_SELL,
    IDC_RESET,
    IDC_L1,
    IDC_L2,
    IDC_L3,
    IDC_L4,
    IDC_L5,
    IDC_L6
};

// The rectangle holds edges, not a size: RECT{55, 8, 140, 21} is 85 wide and 13 high. Child and
// visible styles are added here, so callers pass only what is special to the control.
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

// The dialog owns both its template and the control objects. The objects have no window until main
// attaches them to the children that the template created.
class CSampleForm : public CFlexDialog
{
public:
    CSampleForm() : CFlexDialog(0) {}
    CFlexEdit code, price, qty, pass;
    CFlexComboBox kind;
    CColorPickCtrl color;
    CFlexButton buy, sell, reset;
    DialogTemplate tpl;
};
} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    CWinApp winApp("FormsScreen");
    std::string out = argc > 1 ? argv[1] : "build/screens";
    QDir().mkpath(QString::fromLocal8Bit(out.c_str()));

    CSampleForm dlg;
    DialogTemplate& t = dlg.tpl;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.rect = RECT{0, 0, 250, 150};
    t.caption = "委托下单";
    t.fontFace = "宋体";
    t.fontSize = 9;
    t.items = {
        Item("STATIC", "股权代码", IDC_L1, 0, RECT{8, 10, 50, 20}),
        Item("EDIT", "", IDC_CODE, WS_BORDER | WS_TABSTOP, RECT{55, 8, 140, 21}),
        Item("STATIC", "委托方式", IDC_L2, 0, RECT{8, 28, 50, 38}),
        Item("COMBOBOX", "", IDC_KIND, WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{55, 26, 140, 90}),
        Item("STATIC", "委托价格", IDC_L3, 0, RECT{8, 46, 50, 56}),
        Item("EDIT", "", IDC_PRICE, WS_BORDER | WS_TABSTOP | ES_RIGHT, RECT{55, 44, 140, 57}),
        Item("STATIC", "委托数量", IDC_L4, 0, RECT{8, 64, 50, 74}),
        Item("EDIT", "", IDC_QTY, WS_BORDER | WS_TABSTOP | ES_RIGHT, RECT{55, 62, 140, 75}),
        Item("STATIC", "交易密码", IDC_L5, 0, RECT{8, 82, 50, 92}),
        Item("EDIT", "", IDC_PASS, WS_BORDER | WS_TABSTOP | ES_PASSWORD, RECT{55, 80, 140, 93}),
        Item("STATIC", "提示颜色", IDC_L6, 0, RECT{150, 10, 195, 20}),
        Item("COMBOBOX", "", IDC_COLOR, WS_TABSTOP | CBS_DROPDOWNLIST, RECT{150, 22, 240, 120}),
        Item("BUTTON", "买入", IDC_BUY, WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{55, 104, 95, 120}),
        Item("BUTTON", "卖出", IDC_SELL, WS_TABSTOP | BS_PUSHBUTTON, RECT{100, 104, 140, 120}),
        Item("BUTTON", "重填", IDC_RESET, WS_TABSTOP | BS_PUSHBUTTON, RECT{150, 104, 190, 120}),
    };
    // The children must exist before they can be subclassed, so creation comes first and a failure
    // ends the program before any control is touched.
    if (!dlg.CreateIndirect(&t, nullptr)) {
        std::fprintf(stderr, "brindle_controls_screens: the sample form was not created\n");
        return 1;
    }
    // Balloons are owned by the application's main window, so this is set before one is launched.
    winApp.m_pMainWnd = &dlg;
    dlg.code.SubclassDlgItem(IDC_CODE, &dlg);
    dlg.price.SubclassDlgItem(IDC_PRICE, &dlg);
    dlg.qty.SubclassDlgItem(IDC_QTY, &dlg);
    dlg.pass.SubclassDlgItem(IDC_PASS, &dlg);
    dlg.kind.SubclassDlgItem(IDC_KIND, &dlg);
    dlg.color.SubclassDlgItem(IDC_COLOR, &dlg);
    dlg.buy.SubclassDlgItem(IDC_BUY, &dlg);
    dlg.sell.SubclassDlgItem(IDC_SELL, &dlg);
    dlg.reset.SubclassDlgItem(IDC_RESET, &dlg);
    dlg.SetBkColor(RGB(240, 244, 250));

    dlg.code.SetDimText("输入股权代码");
    dlg.price.SetFloatProperty(2, 0.01, 0.01, 0, 0x40);
    dlg.price.SetWindowText("12.35");
    dlg.qty.SetIntegerProperty(100, 100, 0, 0x4);
    dlg.qty.SetDimText("数量(股)");
    dlg.pass.SetEditStyle(0x80 | 0x100);
    // The entries are parted by bars, each with a value and a label. The list is filled before the
    // selection, which would otherwise have nothing to find.
    dlg.kind.SetString("0,限价委托|1,市价委托|2,意向委托");
    dlg.kind.SetSel("0");
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is pure red, not blue.
    dlg.color.SetActiveColor(0x0000FF);
    dlg.sell.SetFrameTemplateIndex(1);
    dlg.reset.SendMessage(BM_SETCHECK, 1);
    dlg.ShowWindow(SW_SHOW);
    // Lets the pending messages of the newly shown form run before the balloon and the keyboard
    // are placed against it.
    uitest::Pump();

    // A failed check at the quantity: its warning balloon.
    CBalloonTip::LaunchBalloon(&dlg.qty, "输入错误", "数据无效，输入的数值应该为100的整数倍！", 1, FALSE);
    // The soft keyboard opened for the password field.
    CSecureKeyboardDlg kb(&dlg);
    kb.SetTarget(dlg.pass.m_hWnd);
    kb.Create(IDD_SECURE_KEYBOARD, &dlg);
    // Shown below the form so that the form's buttons stay in the picture.
    RECT formRect;
    dlg.GetWindowRect(&formRect);
    // SWP_NOSIZE makes the two zeros meaningless, so the keyboard keeps the size it was created
    // with and only moves.
    kb.SetWindowPos(nullptr, formRect.left + 40, formRect.bottom + 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Shown without activation, so the form stays the active window and the focus can be put on
    // its buy button.
    kb.ShowWindow(SW_SHOWNOACTIVATE);
    ::SetFocus(dlg.buy.m_hWnd);
    uitest::Pump();

    // One picture: the form, then the keyboard and the balloon where they stand.
    RECT fr, kr;
    dlg.GetWindowRect(&fr);
    kb.GetWindowRect(&kr);
    // The balloon's window is not kept from the launch, so it is looked up among the top-level
    // windows by class name.
    std::vector<HWND> pops;
    struct Collect
    {
        // EnumWindows takes a plain function pointer, which a static member gives. The vector
        // travels through the LPARAM, and returning TRUE keeps the enumeration going past the
        // first match.
        static BOOL CALLBACK Proc(HWND h, LPARAM lp)
        {
            char cls[64] = "";
            ::GetClassName(h, cls, sizeof cls);
            if (!strcmp(cls, "BalloonTipClass") && ::IsWindowVisible(h))
                ((std::vector<HWND>*)lp)->push_back(h);
            return TRUE;
        }
    };
    ::EnumWindows(Collect::Proc, (LPARAM)&pops);
    // Grows from the form's rectangle to the smallest one that also covers the keyboard and each
    // balloon found.
    RECT all = fr;
    UnionRect(&all, &all, &kr);
    for (HWND h : pops) {
        RECT br;
        ::GetWindowRect(h, &br);
        UnionRect(&all, &all, &br);
    }
    // The 16 extra pixels are a margin of 8 on each side, matching the 8 added in the lambda
    // below. A window at the left edge of the joined rectangle is drawn at x = 8.
    QImage canvas(all.right - all.left + 16, all.bottom - all.top + 16, QImage::Format_ARGB32);
    canvas.fill(QColor(96, 110, 128));
    QPainter p(&canvas);
    // Draws one window at its screen position relative to the joined rectangle. With shaped set,
    // pixels outside the balloon's region are cleared first; without a region the image is drawn
    // whole.
    auto put = [&](HWND h, bool shaped) {
        RECT r;
        ::GetWindowRect(h, &r);
        QImage img = uitest::RenderWindow(h);
        if (shaped) {
            // Only the balloon's region: its rounded body and its stem.
            CBalloonTip* tip = dynamic_cast<CBalloonTip*>(CWnd::FromHandlePermanent(h));
            HRGN rgn = tip ? tip->GetShape() : nullptr;
            // The format needs an alpha channel, or the transparent pixels set below would not let
            // the windows underneath show through.
            img = img.convertToFormat(QImage::Format_ARGB32);
            if (rgn)
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        if (!PtInRegion(rgn, x, y))
                            img.setPixelColor(x, y, Qt::transparent);
        }
        p.drawImage(r.left - all.left + 8, r.top - all.top + 8, img);
    };
    // Later windows cover earlier ones, so the balloons come last and lie over the form and the
    // keyboard.
    put(dlg.m_hWnd, false);
    put(kb.m_hWnd, false);
    for (HWND h : pops)
        put(h, true);
    // The painter has to let go of the canvas before it is saved.
    p.end();
    std::string png = out + "/forms.png";
    if (!canvas.save(QString::fromLocal8Bit(png.c_str()), "PNG")) {
        std::fprintf(stderr, "brindle_controls_screens: cannot write %s\n", png.c_str());
        return 1;
    }
    std::printf("%s\n", png.c_str());
    // Taken down in reverse: the keyboard before the form it was created on, and the main window
    // pointer cleared before the form's window goes.
    kb.DestroyWindow();
    winApp.m_pMainWnd = nullptr;
    dlg.DestroyWindow();
    return 0;
}
