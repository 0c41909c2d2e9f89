// CEnumComboBox: a combo box bound to one dictionary ("value,text|...") with
// optional hot keys: a typed key selects its entry, rotation keys step
// through the entries, and a drop-down's edit part cannot be typed into.
#pragma once

#include <string>

#include "platform/ui/Afx.h"

class AFX_EXT_CLASS CEnumComboBox : public CComboBox
{
public:
    CEnumComboBox() = default;
    ~CEnumComboBox() override = default;

    void SetEnumDict(const char* dictionary);
    void SetEnumHotKey(const char* hotKeys);
    int GetEnumIndex() const { return m_nIndex; }
    int GetEnumCount();
    CString GetEnumValue(int index);
    CString GetEnumText(int index);
    BOOL SetEnumIndex(int index);
    BOOL SetEnumValue(const char* value);
    void Rotate(int previous);
    void SetSpinKey(UINT previousKey, UINT nextKey)
    {
        m_nPrevKey = previousKey;
        m_nNextKey = nextKey;
    }
    CString GetNote();

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void UpdateEnumText();
    void UpdateEnumKey(UINT ch);
    std::string KeyOf(int entry);
    void Reselect(const std::string& value);
    static LRESULT CALLBACK EnumEditWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    HWND EditPart() const;

    afx_msg BOOL OnSelchange();
    afx_msg BOOL OnSelendok();
    afx_msg BOOL OnSetfocus();
    afx_msg void OnDestroy();

    std::string m_dict;
    std::string m_hotKeys;
    int m_nIndex = -1;
    DWORD m_dwFlags = 0;
    UINT m_nPrevKey = 0;
    UINT m_nNextKey = 0;
    WNDPROC m_pfnEditProc = nullptr;

    DECLARE_MESSAGE_MAP()
};
