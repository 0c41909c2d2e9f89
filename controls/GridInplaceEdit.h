// CGridInplaceEdit: the small edit a record-set grid lays over one cell. It
// ends once: Enter, Tab, the mouse wheel and losing the focus take the text
// when it was changed, Escape cancels. The grid's parent gets
// LVN_ENDLABELEDIT (from the grid, with the new text only when taken) and
// decides: a non-zero answer writes the text into the cell through
// LVM_SETITEMTEXT to the grid. The editor deletes itself when its window is
// gone.
#pragma once

#include "platform/ui/Afx.h"

class AFX_EXT_CLASS CGridInplaceEdit : public CEdit
{
public:
    CGridInplaceEdit(int row, int column);
    ~CGridInplaceEdit() override;

    // Opens an editor over rect (the cell's label rectangle, in the grid's
    // client coordinates) with the text selected and the focus; right aligns
    // it right. NULL when the window could not be made.
    static CGridInplaceEdit* Open(CWnd* grid, int row, int column, const RECT& rect, BOOL right,
                                  const char* text);

    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nColumn; }
    BOOL IsEnded() const { return m_bEnded; }

    // Ends the edit (once): take = the text is offered when it was changed.
    void EndEdit(BOOL take);

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    afx_msg BOOL OnKillFocus();
    afx_msg void OnNcDestroy();

    int m_nRow;
    int m_nColumn;
    int m_bEnded = 0;

    DECLARE_MESSAGE_MAP()
};
