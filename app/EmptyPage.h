// The stand-in for a page whose class the program does not hold yet: an
// empty child dialog in the page's tab, so that choosing the tab works.
#pragma once

#include "controls/FlexDialog.h"

class CEmptyPage : public CFlexDialog
{
public:
    explicit CEmptyPage(int pageId);
    BOOL Create(CWnd* parent);
    int m_nPageId;

protected:
    void OnOK() override {}
    void OnCancel() override {}
};
