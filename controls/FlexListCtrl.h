// CFlexListCtrl: the library's second record list. A report list view that
// draws its rows itself and takes every cell from a bound record set (a
// CFixRecord handle or a bare CMemRecord) through CFlexListData, which keeps
// the shown fields, the view map, grouping, filter, sorting and check boxes.
// The rows are callback items (not owner data); the header is a
// CFlexHeaderCtrl that reads its settings from the list.
//
// The parent learns of check-box changes by the user and of clicks on
// hyperlink cells through WM_FLEXLISTNOTIFY (posted; lParam the list object).
#pragma once

#include <string>
#include <vector>

#include "controls/FlashList.h"
#include "controls/FlexHeaderCtrl.h"
#include "controls/FlexListData.h"
#include "controls/GridCtrl.h"
#include "platform/ui/Afx.h"
#include "platform/ui/ListCtrl.h"

// Posted to the parent: wParam FLEXNOTIFY_CHECKS after the user changed
// check boxes (mouse or space key), FLEXNOTIFY_HYPERLINK after a click on a
// hyperlink cell; lParam the CFlexListCtrl.
#define WM_FLEXLISTNOTIFY 0x710
enum
{
    FLEXNOTIFY_CHECKS = 1,
    FLEXNOTIFY_HYPERLINK = 2
};

// Header item lParam of a column: the field, the sort state and the
// hyperlink bit.
enum : DWORD
{
    FLEXH_FIELDMASK = 0x03FF,
    FLEXH_ASCENDING = 0x0400,
    FLEXH_DESCENDING = 0x0800,
    FLEXH_HYPERLINK = 0x4000,
};

// What the list keeps while it has a window; freed with the window.
struct tagFLEXLISTEXTEND
{
    CFlexHeaderCtrl* pHeader = nullptr; // owned
    CFlexListData data;
    DWORD crGrid = 0xEBEBEB;
    DWORD crSelText = 0xFFFFFFFF; // selected rows while the list has no focus
    DWORD crSelBk = 0xFFFFFFFF;
    DWORD crFocusText = 0xFFFFFFFF; // the focused row of the focused list
    DWORD crFocusBk = 0xFFFFFFFF;
    DWORD crSortedBk = 0x800000;
    int nRowSpace = 0;
    int nImageWidth = 0, nImageHeight = 0;
    int nCharWidth = 0, nTextHeight = 0;
    int nRowHeight = 0; // measured
    int nFocusedRow = -1;
    int nFixedRowHeight = 0;        // 0: from the font and the images
    int nDragColumn = -1;           // header column whose drag began
    HFONT hViewFont = nullptr;      // owned
    HFONT hUnderlineFont = nullptr; // owned: hyperlink cells
    HFONT hBoldFont = nullptr;      // owned: flashing cells (weight 900)
    HBRUSH hIndicatorBrush = nullptr;
    CFlashList flashList;
    UINT_PTR nFlashTimer = 0;
    int nToolTipRow = -1, nToolTipColumn = -1; // the cell of the last tool hit test
    char szToolTip[1024] = {};

    // The prompt shown while the list has no rows; its font is made when
    // it is first drawn (owned).
    DWORD crBlankPrompt = 0x5050FF;
    CString strBlankPrompt;
    HFONT hPromptFont = nullptr;
};

// How one row is painted: worked out once per row, used by every cell.
struct tagFLEXROWLOOK
{
    BOOL selected = FALSE;   // ODS_SELECTED or ODS_FOCUS
    BOOL focusLook = FALSE;  // the focused row of the focused list
    BOOL showAlways = FALSE; // LVS_SHOWSELALWAYS
    BOOL framed = FALSE;     // the selection frame around the row
    BOOL gridLines = FALSE;
    BOOL wholeRow = FALSE; // the whole row, not one cell
    COLORREF listBk = 0;
    COLORREF rowText = 0; // from the "color" field
    int lastColumn = -1;  // in display order
    UINT flags = 0;       // FLEXDRAW_*
};

// Flags of CFlexListCtrl::DrawEntireItem.
enum : UINT
{
    FLEXDRAW_FLASH = 0x0001, // consult the flash list
};

class AFX_EXT_CLASS CFlexListCtrl : public CListCtrl, public CFlexHeaderOwner
{
public:
    CFlexListCtrl();
    ~CFlexListCtrl() override;

    // ---- binding ----
    // Binds a handle (NULL unbinds): reserved fields, shown fields, the
    // profile's attributes, font and column layout, then Refresh.
    void SetRecord(CFixRecord* record, const char* profile, UINT sortIdentity = 0,
                   int descending = 0);
    // Binds a bare set: identities are field indexes throughout.
    void SetRecord(CMemRecord* record, const char* profile, int sortField = -1, int descending = 0);
    // Shows the current data: sort, view map, item count, focused row,
    // data widths, the header's check-all state.
    void Refresh(UINT reserved = 0);
    CFixRecord* GetFixRecord() const { return m_pRecord; }
    CMemRecord* GetMemRecord() const { return m_pMemRecord; }
    CMemRecord* GetMapRecord() const;
    const CString& GetProfileName() const { return m_strProfile; }
    // The extend data, NULL once the window is gone.
    tagFLEXLISTEXTEND* GetExtendData() const { return m_pExtend; }

    // ---- rows ----
    int GetMapRecno(int row) const;
    int GetViewCount() const;
    int GetActiveItem() const;
    BOOL SetActiveItem(int row);
    int GetItemHeight() const { return m_pExtend ? m_pExtend->nRowHeight : 0; }
    int SetItemHeight(int height);
    static int SetRowSpace(int space);
    static void SetTipWndOffset(int, int) {}
    void SetFixedCols(int count);
    // Scroll-bar and mouse-wheel messages passed on to the parent (style bit
    // FLEXLIST_SCROLLNOTIFY) or not.
    void EnableScrollbarParentNotify(int enable);

    // ---- style ----
    void SetCtrlExStyle(DWORD style);
    DWORD GetCtrlExStyle() override;
    int GetImageWidth() override { return m_pExtend ? m_pExtend->nImageWidth : 0; }
    // The view font from lf (NULL: made again from the current one); the
    // rows are measured again.
    void SetViewFont(LOGFONT* lf);
    int GetViewFont(LOGFONT* lf) override;

    // ---- columns ----
    int GetColumnCount() const;
    // Field of a column from its header lParam (FLEXLIST_SEQFIELD for the
    // sequence column); -1.
    int GetFieldIndex(int column) const;
    int GetColumnIndex(int field) const;
    // Lays out the columns from a layout text ("identity:width,...").
    void SetColumnOrder(const char* layout, int rebinding);
    // Fits a column (every column for one outside the header) to its
    // content; nothing in the fitted layout.
    void AdjustField(int column);
    // Moves a column to header position to and saves the layout; refused
    // for an invalid or equal column and for the sequence column.
    void MoveField(int from, int to);
    // Saves "LISTORDER" of the profile: the shown fields with their widths.
    void WriteHeaderOrderWidths();
    // Sizes the window to show every row (fitHeight) and every column
    // (fitWidth) without scroll bars; a dimension whose flag is 0 keeps its
    // size. The client area keeps its top-left corner and the borders their
    // thickness.
    void ResizeToFit(int fitHeight, int fitWidth);
    void SetFieldHyperlink(int field, int on);
    BOOL IsHyperlinkColumn(int column) const;

    // ---- functors and colours ----
    void SetFieldBkColor(FLEXCOLORFUNCTOR functor, long user);
    void SetFieldTextColor(FLEXCOLORFUNCTOR functor, long user);
    void SetRecordTextFunctor(FLEXTEXTFUNCTOR functor, long user);
    void SetHeaderColor(DWORD text, DWORD background);
    void SetGridlinesColor(DWORD color);

    // ---- grouping, filter, sorting, checks ----
    void SetMapDetail(const char* identities);
    void UpdateMapData();
    void SetFilterFunctor(FLEXFILTERFUNCTOR functor, long user);
    // Mode 1 ascending, 2 descending, 0 toggles (descending first).
    void SortColumn(int column, int mode);
    int GetCtrlCheckImage() const;
    int GetCheckCount() const;
    int SetCheckAll(int value) override;

    // Writes the .dbf file of the columns in display order and the rows as
    // shown: 0 written; -1 not created (also, without a box, when the list
    // has no columns); -2 a write failed (the partial file removed). A file
    // not created or not written is said in the box "保存文件"; errorText
    // gets the system's reason.
    int SaveToFile(const char* path, std::string* errorText = nullptr);
    // The prompt shown while the list has no rows: NULL or "" removes it; a
    // colour other than -1 becomes its colour (only with a text).
    void SetBlankPrompt(const char* text, DWORD color);
    // Switches the record indicator off (hide) or on (command 10).
    void HideIndicator(int hide);
    // Appends the list's own context-menu items.
    void InitContextMenu(HMENU menu);

    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    // ---- flashing and tool tips (FlexListCtrlFlash.cpp) ----
    // Flashes a cell (column -1: the whole row) in the colours given (-1:
    // the cell's own) for milliseconds (300 when not above 0); nothing for a
    // row outside the list. Flashing a cell again restarts it.
    void SetItemAnimate(int row, int column, DWORD textColor, DWORD bkColor, int milliseconds);
    void SetItemAnimate(int row, int column, DWORD textColor, int milliseconds)
    {
        SetItemAnimate(row, column, textColor, 0xFFFFFFFF, milliseconds);
    }
    // Brings a changed cell up to date: the fitted layout measures the
    // column again with that row and is laid out again when its width
    // changed; the sort column re-sorts the rows; otherwise just the cell is
    // painted again, flashing.
    void FreshItem(int row, int column);
    // The tool-tip functor; the framework's tool tips are on exactly when it is set.
    void SetToolTipCtrl(FLEXTOOLTIPFUNCTOR functor, long user);
    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* ti) const override;
    virtual BOOL OnToolTipText(UINT id, NMHDR* nmhdr, LRESULT* result);

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PreSubclassWindow() override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

    // Cell text of a row: the record accessors of the data, or the list
    // item's own text without a record set.
    const char* GetRecordText(int field, int row);
    // The text a cell shows: its field's record text, or without a record
    // set the list item's own text of that column.
    const char* GetCellText(int row, int column);
    int GetCheckImage(int row) const;
    void SetCheckImage(int row, int value);
    void SortField();
    void DestroyExtendData();
    // The dialogs of the context menu: the font (with the text colour), the
    // grid-line colour and the background colour; each saves what it set.
    void SetExternFont();
    void SetGridLineColor();
    void SetListBkColor();
    // Saves "LISTCTRL" of the profile: indicator, grid lines, colours and
    // row space.
    void WriteListProfile();
    // Paints a row (column -1) or one cell of it with the ODS_* state given.
    void DrawEntireItem(HDC dc, int row, int column, UINT state, UINT flags);
    // Paints a visible row (column -1) or cell at once on the window's DC.
    void RedrawItemDirect(int row, int column, UINT flags);
    int FindAnimateItem(int row, int column, int mode);
    void AnimateTimerFunc();
    static void CALLBACK AnimateTimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);
    // Below the rows: the prompt of an empty list, the grid lines.
    void DrawBlankPrompt(HDC dc);
    void DrawGridLines(HDC dc);
    // Places, fills or hides the record indicator.
    void LocateIndicator(int reserved = 0);

private:
    void BindCommon(const char* profile);
    void TakeOverListView();
    void AttachHeader();
    // The data learns whether LVS_EX_SUBITEMIMAGES is on.
    void SyncSubItemImages();
    void SyncStyle();
    // Reads the profile's "LISTCTRL" attributes.
    void SetDefaultAttribute();
    // The view font of the profile's "LISTFONT", or made again from the
    // current one.
    void CreatePrivateFont();
    void CreateViewFont(const LOGFONT* lf);
    void RemeasureRows();
    int MeasureRow();
    void SetItemCountTo(int count);
    void BuildColumns(const std::vector<tagGRIDCOLUMN>& columns);
    // The fitted layout of a client width (-1: the client's).
    void FitColumns(int clientWidth = -1);
    // After a size change: the fitted layout, or every column fitted to
    // its content in a list without header.
    void RefitToClient(int clientWidth = -1);
    BOOL HasColumnHeader() const;
    // The column chooser and the row-spacing dialog.
    void ChooseColumnOrder();
    void ChooseRowSpace();
    void WidenToMinimum();
    void UpdateHeaderCheck();
    void NotifyParent(WPARAM code);
    BOOL OnHeaderNotify(NMHDR* nm, LRESULT* result);
    LRESULT OnGridCommand(WPARAM command, LPARAM value);
    void OnListContextMenu(CPoint point);
    std::vector<int> DisplayFields() const;
    BOOL OnLeftButtonDown(CPoint point);
    BOOL OnSpaceKey();
    BOOL OnSetCursorHere();
    BOOL OnDispInfo(NMLVDISPINFO* info);
    int ColumnWidthOfField(int field) const;
    void DrawRowCell(HDC dc, int row, int column, const tagFLEXROWLOOK& look);
    void OnNcPaintBorder();

    tagFLEXLISTEXTEND* m_pExtend = nullptr;
    CFixRecord* m_pRecord = nullptr;
    CMemRecord* m_pMemRecord = nullptr;
    CString m_strProfile;
    DWORD m_dwStyle = FLEXLIST_DEFAULTSTYLE;
    CStatic m_wndIndicator;
    static int s_nDefaultRowSpace;
};
