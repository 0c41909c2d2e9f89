// rc_show <script.rc> <dialog id or name> <out.png> [-I dir]... [-D name[=value]]...
//
// Compiles a resource script with the project's resource compiler, registers
// what it made as this program's resources, creates the dialog (by its
// number, by the symbol its header defines for it, or by its name) the way
// the program would, and renders it to a PNG file, so a person can look at
// any dialog without running the program. Headless unless a display is
// asked for with QT_QPA_PLATFORM.
#include <QApplication>
#include <QImage>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/rc/RcCompiler.h"

namespace
{
const char kAnchor = 0; // names this program's module

INT_PTR CALLBACK ShowProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

// A symbol's number through the script's #defines (which may name other
// symbols or wrap the number in parentheses); -1 when it is none.
long Resolve(const rc::Compiler& c, std::string s, int depth = 0)
{
    while (!s.empty() && (s.front() == '(' || isspace((unsigned char)s.front())))
        s.erase(s.begin());
    while (!s.empty() && (s.back() == ')' || isspace((unsigned char)s.back())))
        s.pop_back();
    if (s.empty() || depth > 16)
        return -1;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (end && *end == 0)
        return v >= 0 && v <= 0xFFFF ? v : -1;
    auto it = c.defines.find(s);
    return it == c.defines.end() ? -1 : Resolve(c, it->second, depth + 1);
}

std::string Upper(std::string s)
{
    for (char& ch : s)
        ch = (char)toupper((unsigned char)ch);
    return s;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(
            stderr,
            "usage: rc_show script.rc <dialog id or name> out.png [-I dir] [-D name=value]\n");
        return 2;
    }
    rc::Compiler c;
    for (int i = 4; i < argc; ++i)
    {
        std::string a = argv[i];
        if ((a == "-I" || a == "-D") && i + 1 < argc)
        {
            std::string v = argv[++i];
            if (a == "-I")
                c.includeDirs.push_back(v);
            else
            {
                size_t eq = v.find('=');
                c.defines[v.substr(0, eq)] = eq == std::string::npos ? "1" : v.substr(eq + 1);
            }
        }
        else
        {
            std::fprintf(stderr, "rc_show: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    try
    {
        c.Compile(argv[1]);
    }
    catch (const rc::Error& e)
    {
        std::fprintf(stderr, "%s: error: %s\n", argv[1], e.what());
        return 1;
    }

    // Which dialog: a number or a symbol that stands for one, else a name.
    std::string want = argv[2];
    long id = Resolve(c, want);
    const rc::Resource* found = nullptr;
    for (const rc::Resource& r : c.Resources())
    {
        if (r.typeId != 5 || !r.typeName.empty()) // RT_DIALOG
            continue;
        if (id >= 0 ? (r.name.empty() && r.id == id) : r.name == Upper(want))
            found = &r;
    }
    if (!found)
    {
        std::fprintf(stderr, "rc_show: %s has no dialog %s\n", argv[1], argv[2]);
        std::fprintf(stderr, "dialogs:");
        for (const rc::Resource& r : c.Resources())
            if (r.typeId == 5 && r.typeName.empty())
                std::fprintf(stderr, " %s",
                             r.name.empty() ? std::to_string(r.id).c_str() : r.name.c_str());
        std::fprintf(stderr, "\n");
        return 1;
    }

    // Every resource of the script becomes this program's, so the dialog
    // finds its icons, bitmaps and strings as it would in its module.
    std::vector<ResEntry> entries;
    for (const rc::Resource& r : c.Resources())
        entries.push_back(ResEntry{
            (WORD)r.typeId, r.typeName.empty() ? nullptr : r.typeName.c_str(), (WORD)r.id,
            r.name.empty() ? nullptr : r.name.c_str(), r.data.data(), (DWORD)r.data.size()});
    ResModuleRegistration reg(&kAnchor, entries.data(), (int)entries.size());

    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    LPCSTR name = found->name.empty() ? MAKEINTRESOURCE(found->id) : found->name.c_str();
    HWND dlg = CreateDialogParam(reg.Module(), name, nullptr, &ShowProc, 0);
    if (!dlg)
    {
        std::fprintf(stderr, "rc_show: dialog %s could not be created\n", argv[2]);
        return 1;
    }
    ShowWindow(dlg, SW_SHOW);
    if (!uitest::RenderWindowToPng(dlg, argv[3]))
    {
        std::fprintf(stderr, "rc_show: cannot write %s\n", argv[3]);
        return 1;
    }
    // What was written must read back as the dialog's picture.
    RECT wr;
    GetWindowRect(dlg, &wr);
    QImage back(QString::fromLocal8Bit(argv[3]));
    if (back.isNull() || back.width() != wr.right - wr.left || back.height() != wr.bottom - wr.top)
    {
        std::fprintf(stderr, "rc_show: %s does not hold the dialog's picture\n", argv[3]);
        return 1;
    }
    DestroyWindow(dlg);
    std::printf("%s: %d x %d\n", argv[3], back.width(), back.height());
    return 0;
}
