// CDialogBar: a control bar made from a dialog template. Its controls
// come from the template and navigate as in a dialog; its size along and
// across its edge is the template's (m_sizeDefault), stretched to the
// frame's length when the layout asks; at idle time its controls are
// enabled or disabled by the frame's command handlers for their ids.
#pragma once

#include "platform/ui/ControlBar.h"
#include "platform/ui/res/Resources.h"

class PLATFORM_API CDialogBar : public CControlBar
{
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar();
    ~CDialogBar() override;

    // The template's size in pixels, taken at creation.
    CSize m_sizeDefault;

    // Makes the bar from the dialog template (found as the framework finds
    // resources) as a child of `parent`; `style` holds the CBRS_* bits and
    // WS_VISIBLE, `id` is the bar's control id.
    virtual BOOL Create(CWnd* parent, LPCSTR templateName, UINT style, UINT id);
    virtual BOOL Create(CWnd* parent, UINT idTemplate, UINT style, UINT id);
    // The same from a parsed template.
    BOOL CreateIndirect(CWnd* parent, const DialogTemplate* tpl, UINT style, UINT id,
                        HINSTANCE module = nullptr);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    DECLARE_MESSAGE_MAP()
};
