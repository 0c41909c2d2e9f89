// Drives a modal dialog of the library from inside its own modal loop: once
// the dialog is initialised a posted message shows it and runs the test's
// steps, which end it (OK, Cancel) like a person would.
#pragma once

#include <functional>

#include "controls/tests/FormTest.h"

template <class D> class CDrivenDialog : public D
{
public:
    using D::D;
    std::function<void(CDrivenDialog&)> steps;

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
    // Presses a push button of the dialog as a click would.
    void Press(int id)
    {
        this->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                          (LPARAM)::GetDlgItem(this->m_hWnd, id));
        uitest::Pump(this->m_hWnd);
    }
    HWND Item(int id) const { return ::GetDlgItem(this->m_hWnd, id); }

private:
    static constexpr UINT kRunSteps = WM_APP + 0x37;
};
