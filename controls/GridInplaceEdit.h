// CGridInplaceEdit: the small edit a record-set grid lays over one cell. It
// ends once: Enter, Tab, the mouse wheel and losing the focus take the text
// when it was changed, Escape cancels. The grid's parent gets
// LVN_ENDLABELEDIT (from the grid, with the new text only when taken) and
// decides: a non-zero answer writes the text into the cell through
// LVM_SETITEMTEXT to the grid. The editor deletes itself when its window is
// gone.
#pragma once

#include <functional>

#include "platform/ui/Afx.h"

class AFX_EXT_CLASS CGridInplaceEdit : public CEdit
{
public:
    CGridInplaceEdit(int row, int column);
    ~CGridInplaceEdit() override;

    // Opens an editor over rect (the cell's label rectangle, in the grid's
    // client coordinates) with the text selected and the focus; right aligns
    // it right. NULL when the window could not be made. stillShown, when
    // given, tells at the end whether the row still shows what the edit
    // began on (the grid refreshes meanwhile); when it does not, the edit
    // ends as cancelled, so no text lands in another record.
    static CGridInplaceEdit* Open(CWnd* grid, int row, int column, const RECT& rect, BOOL right,
                                  const char* text, std::function<BOOL()> stillShown = nullptr);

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
    std::function<BOOL()> m_stillShown;

    DECLARE_MESSAGE_MAP()
};
