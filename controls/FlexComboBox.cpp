/*
 * Pairs each list item with a value kept in m_values at the same position, so the box can show a
 * text and report a value. AddString, SetString and ResetContent change both sides together; items
 * added or removed through the base class alone would shift the pairing. The getters take a
 * negative index as the current selection, and both SetSel forms search the values and select the
 * item at that position.
 */
#include "controls/FlexComboBox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "records/StringFunc.h"

IMPLEMENT_DYNAMIC(CFlexComboBox, CComboBox)

BEGIN_MESSAGE_MAP(CFlexComboBox, CComboBox)
END_MESSAGE_MAP()

int CFlexComboBox::AddString(const char* value, const char* text)
{
    // An entry without a text shows its value instead.
    const char* shown = (text && *text) ? text : (value ? value : "");
    int r = CComboBox::AddString(shown);
    // Only an item the list took gets its value: values and items stay matched.
    if (r >= 0)
        m_values.insert(m_values.begin() + std::min((size_t)r, m_values.size()),
                        value ? value : "");
    return r;
}

int CFlexComboBox::AddString(LONG value, const char* text)
{
    // Room for the longest case, "-2147483648" and its terminator, which take 12.
    char v[16];
    snprintf(v, sizeof v, "%d", (int)value);
    return AddString(v, text);
}

void CFlexComboBox::ResetContent()
{
    m_values.clear();
    CComboBox::ResetContent();
}

void CFlexComboBox::SetString(const char* dictionary)
{
    ResetContent();
    if (!dictionary)
        return;
    for (int i = 0;; ++i)
    {
        char value[128] = "", text[128] = "";
        GetSubSubString(dictionary, '|', i, ',', 0, value, sizeof value);
        // The first entry with an empty value ends the list: "1,A|,B|2,C" adds only the first.
        if (!value[0])
            break;
        GetSubSubString(dictionary, '|', i, ',', 1, text, sizeof text);
        AddString(value, text);
    }
}

CString CFlexComboBox::GetString(int index)
{
    if (index < 0)
        index = GetCurSel();
    if (index < 0 || index >= GetCount() || index >= (int)m_values.size())
        return CString();
    return CString(m_values[(size_t)index].c_str());
}

LONG CFlexComboBox::GetLong(int index)
{
    // A missing item or a value that is not a number gives 0.
    return (LONG)strtol(GetString(index), nullptr, 10);
}

CString CFlexComboBox::GetNote(int index)
{
    if (index < 0)
        index = GetCurSel();
    CString s;
    if (index >= 0 && index < GetCount())
        GetLBText(index, s);
    return s;
}

void CFlexComboBox::SetNote(int index, const char* text)
{
    // Read before the item is deleted, since deleting the selected item clears the selection.
    int sel = GetCurSel();
    if (index < 0)
        index = sel;
    if (index < 0 || index >= GetCount())
        return;
    DWORD_PTR data = GetItemData(index);
    // A list item's text cannot be changed in place, so the item is replaced. InsertString does
    // not sort, so the new one lands at the same position and m_values needs no change.
    DeleteString((UINT)index);
    InsertString(index, text ? text : "");
    SetItemData(index, data);
    if (sel == index)
        SetCurSel(index);
}

int CFlexComboBox::SetSel(const char* value)
{
    if (!value)
        return -1;
    for (size_t i = 0; i < m_values.size() && (int)i < GetCount(); ++i)
        if (m_values[i] == value)
        {
            SetCurSel((int)i);
            return (int)i;
        }
    return -1;
}

int CFlexComboBox::SetSel(LONG value)
{
    // Compares as numbers, so a value "007" is found by 7; the string form needs an exact match.
    for (size_t i = 0; i < m_values.size() && (int)i < GetCount(); ++i)
        if (strtol(m_values[i].c_str(), nullptr, 10) == value)
        {
            SetCurSel((int)i);
            return (int)i;
        }
    return -1;
}

void CFlexComboBox::Rotate(int previous)
{
    int n = GetCount();
    if (n < 2)
        return;
    int sel = GetCurSel();
    // With nothing selected, a step back starts at the last item and a step on at the first.
    if (sel < 0)
        sel = previous ? n - 1 : 0;
    else
        sel = previous ? (sel + n - 1) % n : (sel + 1) % n;
    // Windows sends no CBN_SELCHANGE for this, so the parent is not told of the change.
    SetCurSel(sel);
}
