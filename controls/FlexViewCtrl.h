// CFlexViewCtrl: a list control in icon view that lays out child windows in
// place of icons. The bound record set holds one window per record in its
// integer field "windows"; the control keeps one blank item per record and,
// at every paint, moves each record's window onto its item's place, so the
// list view's own arrangement positions the windows. With no records it
// shows a centred prompt.
//
// The "windows" field holds a window handle (WindowToField), never an object
// pointer: a pointer does not fit a 32-bit field on a 64-bit system, and a
// handle can be checked against the window map (IsWindow) before use, so a
// window destroyed by its owner is skipped instead of followed.
#pragma once

#include "platform/core/CString.h"
#include "platform/ui/Afx.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/gdi/ImageList.h"

class CFixRecord;

class AFX_EXT_CLASS CFlexViewCtrl : public CListCtrl
{
    DECLARE_DYNAMIC(CFlexViewCtrl)
public:
    static constexpr COLORREF kDefaultPromptColor = 0x5050FF;
    static constexpr COLORREF kBorderColor = 0xB99D7F;

    CFlexViewCtrl();
    ~CFlexViewCtrl() override;

    // The value that names a window in the "windows" field, and back. The
    // layer's handles are counted up from a small start and never reused,
    // so they fit the field; 0 is no window.
    static LONG WindowToField(HWND h) { return (LONG)(DWORD)(uintptr_t)h; }
    static HWND FieldToWindow(LONG value) { return (HWND)(uintptr_t)(DWORD)value; }

    void PreSubclassWindow() override;
    // Binds a record set (not owned) and takes the item size again.
    void SetRecord(CFixRecord* record);
    CFixRecord* GetFixRecord() const { return m_record; }
    // Brings the items and windows in line with the record set.
    void Refresh();
    // A non-NULL text replaces the prompt, a colour other than 0xFFFFFFFF
    // its colour; an empty list is repainted.
    void SetBlankPrompt(const char* text, DWORD color);
    const CString& GetBlankPrompt() const { return m_prompt; }
    COLORREF GetBlankPromptColor() const { return m_promptColor; }
    CImageList& GetIconImages() { return m_icons; }
    // The live window of record i, or null (no record set, no such record,
    // 0 in the field, or a window that no longer exists).
    HWND RecordWindow(int i);

protected:
    afx_msg void OnNcPaint();
    afx_msg void OnPaint();
    afx_msg void OnContextMenu(CWnd* wnd, CPoint pt);
    DECLARE_MESSAGE_MAP()

private:
    CFixRecord* m_record = nullptr;
    CImageList m_icons;
    CString m_prompt;
    COLORREF m_promptColor = kDefaultPromptColor;
    CFont m_promptFont;
};
