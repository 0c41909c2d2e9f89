// Shared pieces of the program's tests: a program folder of their own with
// its INI profile pointing at the loopback exchange, a dialog driven from
// inside its own modal loop, and typing and clicking through the layer's
// synthesized input.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "records/Configure.h"
#include "tests/support/TestSupport.h"

namespace apptest
{
// The program folder of the test process: the INI profile, the alias file
// and the per-user settings all live there. Made once per process, since
// the program's folders are fixed at their first use.
inline const std::string& ProgramFolder()
{
    static testsupport::TempDir dir;
    static std::string help;
    if (help.empty())
    {
        help = dir.file("Brindlecove.CHM");
        AfxGetApp()->m_pszHelpFilePath = help.c_str();
        SetProfileName(dir.file("Brindlecove.INI").c_str());
    }
    return dir.path();
}

// An INI profile with one server entry at the given address, the private
// store in a per-user INI file of the program folder and no automatic
// speed test.
inline void WriteProfile(const std::string& address, int threshold = 2)
{
    const std::string& folder = ProgramFolder();
    std::string ini = "[SERVER]\nSERVER1=本地," + address + "\nLASTADDR=" + address +
                      "\n[SYSTEM]\nUseRegistryProfile=0\nWorkingDirectory=" + folder +
                      "\nSecurityThreshold=" + std::to_string(threshold) +
                      "\nRememberLatestaccount=1\nHideaccount=0\n";
    testsupport::WriteFileBytes(folder + "/Brindlecove.INI", ini);
}

// Dispatches the thread's messages until done() holds or ms have passed.
inline bool PumpUntil(const std::function<bool()>& done, HWND dlg = nullptr, int ms = 10000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        uitest::Pump(dlg);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Types the text into the window key by key, as a person would.
inline void TypeText(HWND h, const char* text)
{
    ::SetFocus(h);
    for (const char* p = text; *p; ++p)
    {
        char c = *p;
        int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c >= 'A' && c <= 'Z' ? Qt::Key_A + (c - 'A') : c;
        Qt::KeyboardModifiers mods = c >= 'A' && c <= 'Z' ? Qt::ShiftModifier : Qt::NoModifier;
        uitest::TypeKey(h, key, mods, QString(QChar(c)));
    }
    uitest::Pump();
}

// Clears an edit with Ctrl+A and Delete, then types into it.
inline void Retype(HWND h, const char* text)
{
    ::SetFocus(h);
    uitest::TypeKey(h, Qt::Key_A, Qt::ControlModifier);
    uitest::TypeKey(h, Qt::Key_Delete);
    uitest::Pump();
    TypeText(h, text);
}

// A click in the middle of a child window.
inline void ClickItem(HWND dlg, int id)
{
    HWND item = ::GetDlgItem(dlg, id);
    RECT r{};
    ::GetClientRect(item, &r);
    uitest::Click(item, (r.right - r.left) / 2, (r.bottom - r.top) / 2);
    uitest::Pump(dlg);
}

inline std::string WindowText(HWND h)
{
    char text[512] = {};
    ::GetWindowText(h, text, sizeof text);
    return text;
}

// The message boxes shown since the last ClearShown.
inline std::vector<uitest::ShownModal> MessageBoxes()
{
    std::vector<uitest::ShownModal> boxes;
    for (auto& s : uitest::Shown())
        if (s.kind == "MessageBox")
            boxes.push_back(s);
    return boxes;
}

// A dialog driven from inside its modal loop: once it is initialised a
// posted message shows it and runs the test's steps, which end it as a
// person would.
template <class D> class CDriven : public D
{
public:
    using D::D;
    std::function<void(CDriven&)> steps;

    BOOL OnInitDialog() override
    {
        BOOL r = D::OnInitDialog();
        this->PostMessage(kRunSteps);
        return r;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == kRunSteps)
        {
            this->ShowWindow(SW_SHOW);
            uitest::Pump(this->m_hWnd);
            if (steps)
                steps(*this);
            return 0;
        }
        return D::WindowProc(msg, wp, lp);
    }
    HWND Item(int id) const { return ::GetDlgItem(this->m_hWnd, id); }

private:
    static constexpr UINT kRunSteps = WM_APP + 0x3A;
};
} // namespace apptest
