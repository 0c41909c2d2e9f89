// CFlexComboBox: a combo box whose every item carries a value beside its
// display text (dictionary strings "value,text|value,text"). The list must
// not sort: item n and value n belong together.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Afx.h"

class AFX_EXT_CLASS CFlexComboBox : public CComboBox
{
    DECLARE_DYNAMIC(CFlexComboBox)
public:
    CFlexComboBox() = default;
    ~CFlexComboBox() override = default;

    // Adds the text (the value when the text is null or empty) and, only when
    // the list took the item, the value; returns the list's answer.
    int AddString(const char* value, const char* text);
    int AddString(const char* value) { return AddString(value, nullptr); }
    int AddString(LONG value, const char* text);
    void ResetContent();
    void SetString(const char* dictionary);
    CString GetString(int index);
    LONG GetLong(int index);
    CString GetNote(int index);
    void SetNote(int index, const char* text);
    int SetSel(const char* value);
    int SetSel(LONG value);
    void Rotate(int previous);
    int GetValueCount() const { return (int)m_values.size(); }

    BOOL PreTranslateMessage(MSG* msg) override { return CComboBox::PreTranslateMessage(msg); }

protected:
    std::vector<std::string> m_values;

    DECLARE_MESSAGE_MAP()
};
