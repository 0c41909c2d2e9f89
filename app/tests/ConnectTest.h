// Shared pieces of the connection dialogs' tests: an INI profile of their
// own, a dialog driven from inside its modal loop (with steps for a dialog
// it opens in turn), and typing and clicking through synthesized input.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>
#include <functional>
#include <string>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "records/Configure.h"
#include "tests/support/TestSupport.h"

namespace connecttest
{
inline const std::string& Folder()
{
    static testsupport::TempDir dir;
    return dir.path();
}

// Replaces the INI profile with the given text.
inline void WriteProfile(const std::string& ini)
{
    std::string path = Folder() + "/Connect.INI";
    testsupport::WriteFileBytes(path, ini);
    SetProfileName(path.c_str());
}

inline std::string Read(const char* section, const char* key)
{
    return (const char*)ReadConfigure(section, key, "(none)");
}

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

inline std::string Text(HWND h)
{
    char text[1024] = {};
    ::GetWindowText(h, text, sizeof text);
    return text;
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

inline std::vector<uitest::ShownModal> MessageBoxes()
{
    std::vector<uitest::ShownModal> boxes;
    for (auto& s : uitest::Shown())
        if (s.kind == "MessageBox")
            boxes.push_back(s);
    return boxes;
}

// A dialog driven from inside its modal loop: once it is initialised a
// posted message shows it and runs the test's steps. During() queues a step
// that runs from the next modal loop (a dialog the steps open), found there
// by its caption.
template <class D> class CDriven : public D
{
public:
    using D::D;
    std::function<void(CDriven&)> steps;

    void During(const char* caption, std::function<void(HWND)> step)
    {
        m_later.push_back({caption, std::move(step)});
        this->PostMessage(kLater);
    }
    HWND Item(int id) const { return ::GetDlgItem(this->m_hWnd, id); }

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
        if (msg == kLater)
        {
            if (m_later.empty())
                return 0;
            auto later = m_later.front();
            HWND h = ::FindWindow(nullptr, later.first.c_str());
            if (!h || h == this->m_hWnd)
            {
                // Not open yet; a dialog that never opens drops the step.
                if (++m_tries < 500)
                    this->PostMessage(kLater);
                else
                    m_later.pop_front();
                return 0;
            }
            m_tries = 0;
            m_later.pop_front();
            ::ShowWindow(h, SW_SHOW);
            later.second(h);
            return 0;
        }
        return D::WindowProc(msg, wp, lp);
    }

private:
    static constexpr UINT kRunSteps = WM_APP + 0x41;
    static constexpr UINT kLater = WM_APP + 0x42;
    std::deque<std::pair<std::string, std::function<void(HWND)>>> m_later;
    int m_tries = 0;
};
} // namespace connecttest
