// Drives modal dialogs in tests through the layer's input seam: a dialog
// that runs the test's steps from inside its own modal loop (and steps for
// a dialog it opens in turn), typing, clicking, pumping until something
// holds, and the message boxes shown. Header-only: for test programs that
// link the GUI layer.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace dialogdrive
{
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
    dialogdrive::TypeText(h, text);
}

// A click in the middle of a child window of the dialog.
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

// The message boxes shown since the last uitest::ClearShown.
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
// person would. During() queues a step that runs from the next modal loop
// (a dialog the steps open), found there by its caption; Later() queues
// steps for the dialog's own loop.
template <class D> class CDrivenDialog : public D
{
public:
    using D::D;
    std::function<void(CDrivenDialog&)> steps;
    // When not 0: steps that return with the dialog still running end it
    // with this result, so that a step that fails to close it cannot hang
    // the test (0: the steps end it themselves).
    INT_PTR endWhenLeftOpen = 0;

    void During(const char* caption, std::function<void(HWND)> step)
    {
        m_later.push_back({caption, std::move(step)});
        m_laterSince = std::chrono::steady_clock::now();
        // Looked for on a timer, so that the input that opens the dialog
        // keeps coming meanwhile.
        this->SetTimer(kLaterTimer, 5, nullptr);
    }
    // Queues further steps that run from the dialog's own loop once the
    // current ones have returned (after a dialog they opened has ended).
    void Later(std::function<void(CDrivenDialog&)> step)
    {
        m_next.push_back(std::move(step));
        this->PostMessage(kRunNext);
    }
    HWND Item(int id) const { return ::GetDlgItem(this->m_hWnd, id); }
    // Whether the dialog is still running (not ended by EndDialog): an ended
    // dialog stays on screen until its modal loop has returned.
    bool Running() { return ::IsWindow(this->m_hWnd) && this->ContinueModal(); }
    // Presses a push button of the dialog as its click would.
    void Press(int id)
    {
        this->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(this->m_hWnd, id));
        uitest::Pump(this->m_hWnd);
    }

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
            if (endWhenLeftOpen && Running())
                this->EndDialog((int)endWhenLeftOpen);
            return 0;
        }
        if (msg == kRunNext)
        {
            if (!m_next.empty())
            {
                auto step = std::move(m_next.front());
                m_next.pop_front();
                step(*this);
            }
            return 0;
        }
        if (msg == WM_TIMER && wp == kLaterTimer)
        {
            if (m_later.empty())
            {
                this->KillTimer(kLaterTimer);
                return 0;
            }
            auto later = m_later.front();
            HWND h = ::FindWindow(nullptr, later.first.c_str());
            if (!h || h == this->m_hWnd)
            {
                // Not open yet; a dialog that never opens drops the step.
                if (std::chrono::steady_clock::now() - m_laterSince > std::chrono::seconds(10))
                {
                    m_later.pop_front();
                    m_laterSince = std::chrono::steady_clock::now();
                }
                return 0;
            }
            m_later.pop_front();
            m_laterSince = std::chrono::steady_clock::now();
            ::ShowWindow(h, SW_SHOW);
            later.second(h);
            return 0;
        }
        return D::WindowProc(msg, wp, lp);
    }

private:
    static constexpr UINT kRunSteps = WM_APP + 0x41;
    static constexpr UINT kRunNext = WM_APP + 0x43;
    static constexpr UINT_PTR kLaterTimer = 0x7A42;
    std::chrono::steady_clock::time_point m_laterSince;
    std::deque<std::function<void(CDrivenDialog&)>> m_next;
    std::deque<std::pair<std::string, std::function<void(HWND)>>> m_later;
};
} // namespace dialogdrive
