// CCodeKeypadDlg: a product-code entry dialog with on-screen keys and a
// list of the products whose code or pinyin code begins with the text
// typed so far.
#pragma once

#include <vector>

#include "controls/FlexDialog.h"

class CCodeKeypadDlg : public CFlexDialog
{
public:
    explicit CCodeKeypadDlg(CWnd* parent = nullptr);
    ~CCodeKeypadDlg() override;

    CString m_strText;

    // The product-table rows that match the text, in table order.
    const std::vector<int>& GetMatches() const { return m_matches; }
    // Fills the matches for a text: every row for an empty text, else the
    // rows whose code or pinyin code begins with it, case aside.
    void Match(const char* text);
    // The list's line of a match ("%-6s %s %4s": code, name, pinyin code),
    // never longer than the 63 bytes its buffer holds.
    static const char* FormatLine(int productRow);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnTextChanged();
    // Posts the character to the edit as typing it would (repeat count 1,
    // the key's scan code in bits 16-23).
    void PostCharToEdit(UINT ch);

    std::vector<int> m_matches;
};
