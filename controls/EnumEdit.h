// CEnumEdit: an edit bound to one dictionary that shows the chosen entry's
// text and changes it only by a typed value or the rotation keys.
#pragma once

#include <string>

#include "platform/ui/Afx.h"

class AFX_EXT_CLASS CEnumEdit : public CEdit
{
    DECLARE_DYNAMIC(CEnumEdit)
public:
    CEnumEdit() = default;
    ~CEnumEdit() override = default;

    void SetEnumDict(const char* dictionary);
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

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

protected:
    afx_msg void OnChar(UINT ch, UINT rep, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT rep, UINT flags);
    afx_msg BOOL OnSetfocus();

    std::string m_dict;
    int m_nIndex = 0;
    DWORD m_dwFlags = 0;
    UINT m_nPrevKey = 0;
    UINT m_nNextKey = 0;

    DECLARE_MESSAGE_MAP()
};
