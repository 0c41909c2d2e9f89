// The about dialog: the program's icon and title and the OK button.
#pragma once

#include "platform/ui/Afx.h"

class CAboutDlg : public CDialog
{
public:
    explicit CAboutDlg(CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
};
