// CGridStyleDlg: the record-set grid's style dialog: the row spacing and the
// eight colours of the list, its header and its selection, with two presets.
// Colours are COLORREF, 0xFFFFFFFF the default; a header background of
// 0xFF000000 means the header takes the list's background (its picker is
// disabled and the value comes back unchanged).
#pragma once

#include "controls/ColorPickCtrl.h"
#include "controls/FlexEdit.h"
#include "platform/ui/Afx.h"

#define IDC_STYLE_ROWSPACE 1004
#define IDC_STYLE_BLACK 1008
#define IDC_STYLE_WHITE 1009
#define IDC_STYLE_BK 1076
#define IDC_STYLE_TEXT 1077
#define IDC_STYLE_GRID 1078
#define IDC_STYLE_HEADERBK 1079
#define IDC_STYLE_HEADERTEXT 1080
#define IDC_STYLE_HEADERGRID 1081
#define IDC_STYLE_SELECTEDBK 1082
#define IDC_STYLE_SELECTEDTEXT 1083

class AFX_EXT_CLASS CGridStyleDlg : public CDialog
{
    DECLARE_DYNAMIC(CGridStyleDlg)
public:
    explicit CGridStyleDlg(CWnd* parent = nullptr);
    ~CGridStyleDlg() override;

    int m_nRowSpace = 0;
    COLORREF m_crBk = 0xFFFFFFFF;
    COLORREF m_crText = 0xFFFFFFFF;
    COLORREF m_crHeaderBk = 0xFFFFFFFF;
    COLORREF m_crHeaderText = 0xFFFFFFFF;
    COLORREF m_crSelectedBk = 0xFFFFFFFF;
    COLORREF m_crSelectedText = 0xFFFFFFFF;
    COLORREF m_crGrid = 0xFFFFFFFF;
    COLORREF m_crHeaderGrid = 0xFFFFFFFF;

    CFlexEdit m_edit;
    CColorPickCtrl m_pickers[8]; // controls 1076 to 1083

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnBlack();
    afx_msg void OnWhite();
    afx_msg void OnDestroy();

    COLORREF* Value(int id);
    void Preset(const COLORREF* colours);

    HINSTANCE m_hSavedResource;

    DECLARE_MESSAGE_MAP()
};
