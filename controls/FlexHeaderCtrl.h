// CFlexHeaderCtrl: the flat column header of the record list. It paints a
// gradient or solid band with thin separators, a light band and an arrow
// over the sorted column and, in the first data column, a check-all box;
// its height follows the list's view font. Every setting is read from its
// parent list at the moment of use, through CFlexHeaderOwner.
#pragma once

#include "platform/ui/Afx.h"
#include "platform/ui/gdi/ImageList.h"

// What the header asks of the list it belongs to (the record list
// implements it; the header finds it as its parent window's object).
class AFX_EXT_CLASS CFlexHeaderOwner
{
public:
    virtual ~CFlexHeaderOwner() = default;
    // The list's control style word (the bits below).
    virtual DWORD GetCtrlExStyle() = 0;
    // Fills the list's view font; 0 when it has none.
    virtual int GetViewFont(LOGFONT* lf) = 0;
    virtual int GetImageWidth() = 0;
    // Checks (1) or unchecks (0) every row; the number of rows set.
    virtual int SetCheckAll(int value) = 0;
};

// Control style bits of the list that the header reads.
#define FLEXLIST_FITCOLUMNS 0x0020   // columns fill the client width: no tracking
#define FLEXLIST_STANDARDLOOK 0x0040 // the system's header, no check-all box
#define FLEXLIST_SEQUENCE 0x0100     // a sequence column first: data starts at column 1
#define FLEXLIST_LISTBKCOLOR 0x2000  // the header takes the list's background colour
#define FLEXLIST_CHECKBOXES 0x200000
#define FLEXLIST_IMAGES 0x400000
#define FLEXLIST_GROUPBOXES 0x800000

class AFX_EXT_CLASS CFlexHeaderCtrl : public CHeaderCtrl
{
    DECLARE_DYNAMIC(CFlexHeaderCtrl)
public:
    // Images of the header's strip.
    enum
    {
        kImageUnchecked,
        kImageChecked,
        kImagePartly,
        kImageSortUp,
        kImageSortDown
    };
    static constexpr int kBoxSize = 13;
    static constexpr int kCellWidth = 17;
    static constexpr COLORREF kLineColor = 0x908782;
    static constexpr COLORREF kGradientTo = 0xDCC4B0;
    static constexpr COLORREF kSortBand = 0xFAF1E1;

    CFlexHeaderCtrl();
    ~CFlexHeaderCtrl() override;

    // The check-all box's image: 0 none checked, 1 all, 2 some, -1 none drawn.
    void SetCheckState(int state) { m_checkState = state; }
    int GetCheckState() const { return m_checkState; }
    // Each colour other than 0xFFFFFFFF replaces the stored one.
    void SetColors(COLORREF text, COLORREF background);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF GetBackColor() const { return m_backColor; }
    CImageList& GetImages() { return m_images; }

    // The 13 x 13 square of the check-all box in client coordinates; empty
    // when the list draws none there (standard look, no check boxes).
    RECT CheckBoxRect();

    void PreSubclassWindow() override;
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

protected:
    afx_msg LRESULT OnLayout(WPARAM wp, LPARAM lp);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint pt);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint pt);
    DECLARE_MESSAGE_MAP()

private:
    CFlexHeaderOwner* Owner() const;
    DWORD OwnerStyle() const;
    HWND ListWnd() const { return ::GetParent(m_hWnd); }
    bool ListHasClientEdge() const;
    // An item's rectangle less the bottom row, and less the top row when
    // the list has no client edge.
    RECT BandRect(int item);
    int FirstDataColumn() const { return (OwnerStyle() & FLEXLIST_SEQUENCE) ? 1 : 0; }
    bool PressCheckAll(CPoint pt);

    int m_checkState = -1;
    CImageList m_images;
    CFont m_font;
    COLORREF m_textColor = 0;
    COLORREF m_backColor = 0xFFFFFFFF;
};
