// CFormView: a child window made from a dialog template (the controls and
// the dialog units of the template), with the dialog manager's keyboard
// navigation and DoDataExchange; OnInitialUpdate runs once it is made.
#pragma once

#include "platform/ui/Dialog.h"

struct CCreateContext;

class PLATFORM_API CFormView : public CWnd
{
    DECLARE_DYNAMIC(CFormView)
public:
    explicit CFormView(UINT idTemplate);
    explicit CFormView(LPCSTR templateName);
    // From a parsed template instead of a resource.
    explicit CFormView(const DialogTemplate* tpl);
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr);
    virtual void OnInitialUpdate();
    BOOL PreTranslateMessage(MSG* msg) override;
    LPCSTR m_lpszTemplateName = nullptr;

private:
    const DialogTemplate* m_pTemplate = nullptr;
    DialogTemplate m_loaded;
};
