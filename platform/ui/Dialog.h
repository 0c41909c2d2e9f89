// CDialog (modal with a nesting modal loop, or modeless) over the dialog
// manager, and the dialog data exchange: CDataExchange with DDX_Control,
// DDX_Text (text, int, double), DDX_Check, DDX_Radio, DDV_MaxChars and
// DDV_MinMaxInt. A failed parse or range check shows the framework's message,
// puts the focus on the control and keeps the dialog open.
#pragma once

#include "platform/ui/DialogManager.h"
#include "platform/ui/Wnd.h"

class PLATFORM_API CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT idTemplate, CWnd* parent = nullptr);
    explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);
    ~CDialog() override;

    // From a parsed template instead of a resource.
    BOOL InitModalIndirect(const DialogTemplate* tpl, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DialogTemplate* tpl, CWnd* parent = nullptr);
    virtual BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
    virtual BOOL Create(UINT idTemplate, CWnd* parent = nullptr);
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void SetDefID(UINT id) { SendMessage(DM_SETDEFID, id, 0); }
    DWORD GetDefID() const { return (DWORD)SendMessage(DM_GETDEFID, 0, 0); }
    void GotoDlgCtrl(CWnd* ctl) { CWnd::GotoDlgCtrl(ctl); }
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
    void MapDialogRect(LPRECT r) const { ::MapDialogRect(m_hWnd, r); }

    UINT m_nIDHelp = 0;
    LPCSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
    afx_msg LRESULT OnCommandHelp(WPARAM, LPARAM) { return 0; }
    BOOL CreateDlgIndirect(const DialogTemplate* tpl, CWnd* parent, HINSTANCE inst);
    DECLARE_MESSAGE_MAP()

private:
    const DialogTemplate* m_pTemplate = nullptr;
    DialogTemplate m_loaded;
};

class PLATFORM_API CDataExchange
{
public:
    CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_idLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Focus to the last control prepared; leaves UpdateData with FALSE.
    [[noreturn]] void Fail();
};

// Thrown by CDataExchange::Fail and caught by UpdateData.
class PLATFORM_API CUserException
{
};

PLATFORM_API void DDX_Control(CDataExchange* dx, int id, CWnd& control);
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, CString& value);
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, int& value);
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, UINT& value);
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, double& value);
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, float& value);
PLATFORM_API void DDX_Check(CDataExchange* dx, int id, int& value);
PLATFORM_API void DDX_Radio(CDataExchange* dx, int id, int& value);
PLATFORM_API void DDX_CBIndex(CDataExchange* dx, int id, int& index);
PLATFORM_API void DDX_CBString(CDataExchange* dx, int id, CString& value);
PLATFORM_API void DDX_LBIndex(CDataExchange* dx, int id, int& index);
PLATFORM_API void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
PLATFORM_API void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal);
PLATFORM_API void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal);
PLATFORM_API void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minVal, double maxVal);

// The framework's messages for a failed exchange.
#define AFX_IDP_PARSE_INT "请输入一个整数。"
#define AFX_IDP_PARSE_REAL "请输入一个数字。"
#define AFX_IDP_PARSE_INT_RANGE "请输入一个介于 %d 和 %d 之间的整数。"
#define AFX_IDP_PARSE_REAL_RANGE "请输入一个介于 %s 和 %s 之间的数字。"
#define AFX_IDP_PARSE_STRING_SIZE "请输入不超过 %d 个字符。"
