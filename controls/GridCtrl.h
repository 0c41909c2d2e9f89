// CGridCtrl: the owner-drawn report list in which every list page shows a
// record set. It keeps no copy of the data: it holds non-owning pointers to
// the page's CFixRecord and that set's CMemRecord (through its CGridData,
// which decides what each row shows), draws every row itself and takes every
// cell from the record set through six virtual record accessors.
//
// The record set is NOT owned. A page must unbind (SetRecord(NULL, ...))
// before it deletes its CFixRecord: unbinding empties the list, so it never
// asks an absent set for a cell. The page calls Refresh after every change of
// the number or the order of the records.
//
// The class is defined in several files:
//   GridCtrl.cpp        creation, binding, refresh, rows and cells, messages
//   GridCtrlSort.cpp    sorting, filtering, grouping, check boxes
//   GridCtrlPaint.cpp   rows, grid lines, header, border, indicator,
//                       flashing, tool tips
//   GridCtrlColumns.cpp columns, widths and fitting, header notifications
//   GridCtrlMenu.cpp    persisted layout, context menu, WM_GRIDCOMMAND,
//                       font and style dialogs
//   GridCtrlExport.cpp  the .dbf export
//   GridInplaceEdit.*   in-place cell editing (BeginEdit)
#pragma once

#include <vector>

#include "controls/FlashList.h"
#include "controls/GridColumns.h"
#include "controls/GridData.h"
#include "controls/GridLayout.h"
#include "platform/ui/Afx.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ToolTip.h"
#include "platform/ui/gdi/ImageList.h"

// The private command message of the record lists: wParam the command,
// lParam its argument.
#ifndef WM_GRIDCOMMAND
#define WM_GRIDCOMMAND 0x700
#endif

// Style bits of a grid (low 16 bits of its flags).
enum : DWORD
{
    GRIDS_HEADERDRAG = 0x0001,   // header drag and drop
    GRIDS_GRIDLINES = 0x0002,    // grid lines drawn by the grid
    GRIDS_INDICATOR = 0x0004,    // record indicator shown
    GRIDS_SORTCOLOR = 0x0008,    // cells of the sorted column in the sorted-column colour
    GRIDS_SCROLLNOTIFY = 0x0010, // scroll and wheel messages passed on to the parent
    GRIDS_FIT = 0x0020,          // columns fitted to the client width, not resizable
    GRIDS_STANDARD = 0x0040,     // standard look (system header, solid selection)
    // GRIDS_COLLAPSED 0x0080 and GRIDS_GROUPCAPTION 0x0400: GridData.h
    GRIDS_NOMENUSTYLE = 0x0100,   // no font, style, indicator and grid-line menu items
    GRIDS_NOPROFILEATTR = 0x0140, // attributes and font not read from nor written to the profile
    GRIDS_FRAMESELECT = 0x0200,   // selection drawn as a frame
    GRIDS_STOPATLAST = 0x1000,    // lines, header background and border stop at the last row/column
    GRIDS_HEADERLISTBK = 0x2000,  // header in the list's background colour
    GRIDS_NOMENU = 0x8000,        // the grid adds no menu items
};

// Header item lParam: bits 0-9 the field index, plus the sort bits.
enum : DWORD
{
    GRIDH_FIELDMASK = 0x03FF,
    GRIDH_ASCENDING = 0x0400,
    GRIDH_DESCENDING = 0x0800,
};

typedef char* (*GRIDTEXTFUNCTOR)(CFixRecord* record, int recno, int field, long user);
typedef DWORD (*GRIDCOLORFUNCTOR)(CFixRecord* record, int recno, int field, long user);
typedef char* (*GRIDTOOLTIPFUNCTOR)(CFixRecord* record, int recno, int column, long user);
typedef const char* (*GRIDMAPFUNCTOR)(const char* text);

// Per-window state of a grid, created with the window, freed on WM_DESTROY.
// (Filter, group set, group table and view map live in CGridData.)
struct tagGRIDEXTENDDATA
{
    int nItemHeight = 0;
    int nRowSpace = 0;
    int nRowHeight = 0;
    HFONT hNormalFont = nullptr; // owned
    HFONT hBoldFont = nullptr;   // owned, weight 900
    int nImageWidth = 0, nImageHeight = 0;
    DWORD crSelectedBk = 0xFFFFFFFF;
    DWORD crSelectedText = 0xFFFFFFFF;
    DWORD crSortedColumn = 0xFFFFFFFF;
    DWORD crHeaderBk = 0xFFFFFFFF; // -1: gradient
    DWORD crHeaderText = 0xFFFFFFFF;
    DWORD crGrid = 0xEBEBEB;
    DWORD crHeaderGrid = 0xA0A0A0;
    WNDPROC pfnHeaderProc = nullptr;
    HBRUSH hIndicatorBrush = nullptr; // owned
    CString strBlankPrompt;
    DWORD crBlankPrompt = 0x5050FF;
    CString strDisabled; // identities never shown, separated by ','
    GRIDCOLORFUNCTOR pfnTextColor = nullptr;
    long lTextColorUser = 0;
    GRIDCOLORFUNCTOR pfnBkColor = nullptr;
    long lBkColorUser = 0;
    GRIDTEXTFUNCTOR pfnText = nullptr;
    long lTextUser = 0;
    CFlashList flashList;
    UINT_PTR nFlashTimer = 0;
    GRIDTOOLTIPFUNCTOR pfnToolTip = nullptr;
    long lToolTipUser = 0;
    int nToolTipRow = -1, nToolTipColumn = -1;
    char szToolTip[1024] = {};
    char szCell[128] = {};
};

class AFX_EXT_CLASS CGridCtrl : public CListCtrl
{
    DECLARE_DYNAMIC(CGridCtrl)
public:
    CGridCtrl();
    ~CGridCtrl() override;

    // ---- binding and refreshing ----
    // Binds record under profile (NULL = empty: nothing persisted); the sort
    // field is the field of sortIdentity (0 = unsorted). NULL unbinds.
    void SetRecord(CFixRecord* record, const char* profile, UINT sortIdentity = 0,
                   int descending = 0);
    void Refresh(UINT reserved = 0);
    CFixRecord* GetFixRecord() const { return m_data.GetFixRecord(); }
    CMemRecord* GetMemRecord() const { return m_data.GetMemRecord(); }
    CGridData& GetGridData() { return m_data; }
    const CString& GetProfileName() const { return m_strProfile; }
    DWORD GetFlags() const { return m_dwFlags | m_data.GetStateBits(); }

    // ---- rows ----
    int GetMapRecno(int row) const { return m_data.GetMapRecno(row); }
    CMemRecord* GetMapRecord(int row, int& number) const
    {
        return m_data.GetMapRecord(row, number);
    }
    CMemRecord* GetMapRecord() const { return IsGrouped() ? m_data.GetGroupSet() : nullptr; }
    int GetViewCount() const { return m_data.GetViewCount(); }
    int GetActiveItem() const;
    BOOL SetActiveItem(int row);
    int GetItemHeight() const;
    int GetImageWidth() const;
    void SetItemHeight(int height, int now);
    void SetItemSpace(int space, int now);
    static void SetRowSpace(int space);
    static void SetGridStyle(DWORD style);
    void SetExStyle(DWORD value, DWORD mask);
    void SetCtrlExStyle(DWORD style) { SetExStyle(style, 0xFFFFFFFF); }
    void EnableScrollbarParentNotify(int enable);
    void HideIndicator(int hide);
    void FreshItem(int row, int column);

    // ---- functors and colours ----
    void SetRecordTextFunctor(GRIDTEXTFUNCTOR functor, long user);
    static void SetGridTextMapFunctor(GRIDMAPFUNCTOR functor);
    static void SetHeaderTextMapFunctor(GRIDMAPFUNCTOR functor);
    static GRIDMAPFUNCTOR GetGridTextMapFunctor() { return s_pfnTextMap; }
    static GRIDMAPFUNCTOR GetHeaderTextMapFunctor() { return s_pfnHeaderMap; }
    void SetFieldTextColor(GRIDCOLORFUNCTOR functor, long user);
    void SetFieldBkColor(GRIDCOLORFUNCTOR functor, long user);
    void SetToolTipCtrl(GRIDTOOLTIPFUNCTOR functor, long user);
    void SetHeaderColor(DWORD text, DWORD background);
    void SetGridlinesColor(DWORD color);
    void SetHeaderGridlinesColor(DWORD color);
    void SetBlankPrompt(const char* text, DWORD color);
    void SetItemAnimate(int row, int column, DWORD textColor, DWORD bkColor, int milliseconds);
    void SetItemAnimate(int row, int column, DWORD textColor, int milliseconds)
    {
        SetItemAnimate(row, column, textColor, 0xFFFFFFFF, milliseconds);
    }

    // ---- columns, widths and fitting ----
    int GetColumnCount() const;
    int GetFieldIndex(int column) const;
    int GetColumnIndex(int field) const;
    void SetColumnOrder(const char* order);
    void MoveColumn(int from, int to);
    void AdjustField(int column);
    // Cell margin shared by all grids (0 until the first layout measured it).
    static int GetCellMargin() { return s_nCellMargin; }

    // ---- sorting, filtering, grouping, check boxes ----
    void SortColumn(int column, int mode);
    // While held, a changed cell of the sort column (FreshItem) leaves the
    // rows where they are and the set is sorted again once, when the hold
    // ends: a caller changing many rows by their indexes keeps them in place.
    void HoldSort(BOOL hold);
    // (identity, const char* value) pairs ended by identity 0.
    void SetFilter(UINT identity, ...);
    void SetFilterFunctor(GRIDFILTERFUNCTOR functor, long user);
    // Identities ended by 0.
    void SetGroup(UINT identity, ...);
    void SetMapRecord(CMemRecord* groups);
    int GetCheckCount() const;
    void SetCheckAll(int state);

    // ---- persisted layout (GridCtrlMenu.cpp) ----
    void SetAttribute(const char* text);
    static void SetExtendProfileName(const char* file);
    static const CString& GetExtendProfileName() { return s_strExtendProfile; }

    // ---- export and editing (GridCtrlExport.cpp, GridInplaceEdit.cpp) ----
    void ExportToDBF();
    int BeginEdit(int row, int column);

    // ---- record accessors: the only way to the data ----
    virtual char* GetRecordText(int field, int row);
    virtual int GetRecordImage(int row);
    virtual int GetRecordCheckImage(int row);
    virtual void SetRecordText(int field, const char* text, int row);
    virtual void SetRecordImage(int image, int row);
    virtual void SetRecordCheckImage(int state, int row);
    virtual LRESULT FlexHeaderCtrlWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    virtual BOOL OnToolTipText(UINT id, NMHDR* nmhdr, LRESULT* result);

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* ti) const override;

    // The check image list shared by all grids: 0 unchecked, 1 checked,
    // 2 partly checked, 3 minus, 4 plus, 5 up, 6 down (13 x 13).
    static CImageList* GetCheckImageList();
    tagGRIDEXTENDDATA* GetExtendData() const { return m_pExtend; }
    BOOL IsGrouped() const
    {
        return (m_data.GetStateBits() & GRID_GROUPED) && m_data.GetGroupSet();
    }
    BOOL HasCheckBoxes() const { return (m_data.GetStateBits() & GRID_HASCHECKBOX) != 0; }

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PreSubclassWindow() override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

    // ---- creation and rows (GridCtrl.cpp) ----
    void InitialExtendData();
    void FreeExtendData();
    // Resets the per-binding state (tool-tip cell, group set, filter, view
    // map), reads the disabled identities, makes the fonts when missing.
    void InitialRecordExtendData();
    void MakeFonts(const LOGFONT& lf);
    void MeasureItemHeight();
    int OnMeasureRow();
    // LVN_ITEMCHANGED to the parent after the rows were sorted or a group toggled.
    void NotifyItemChange(int column);
    void SetItemCountTo(int count);
    void MoveCursorToFocus();
    BOOL OnDispInfo(NMLVDISPINFO* info);
    BOOL OnLeftButtonDown(UINT flags, CPoint point);
    void OnCharKey(UINT ch);
    void ToggleChecks(int row);
    void OnSetGridFont(HFONT font, LPARAM redraw);

    // ---- sorting, filtering, grouping (GridCtrlSort.cpp) ----
    BOOL FreshRecordDataOrder(int onlyModified);
    void SortGridData();
    void UpdateMapData() { m_data.UpdateMapData(); }
    void UpdateViewMap() { m_data.UpdateViewMap(m_dwFlags); }
    void UpdateMapImage(int groupRow) { m_data.UpdateMapImage(groupRow); }
    int GetFilterIndex(int recno) const { return m_data.GetFilterIndex(recno); }

    // ---- painting (GridCtrlPaint.cpp) ----
    void OnPaintClient();
    void OnNcPaintBorder();
    void DrawEntireItem(HDC hdc, int row, int column, UINT state);
    void RedrawItemDirect(int row, int column);
    void DrawGridLines(HDC hdc);
    void DrawBlankPrompt(HDC hdc);
    void LocateIndicator();
    int FindAnimateItem(int row, int column, int mode);
    void AnimateTimerFunc();
    static void CALLBACK AnimateTimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);
    LRESULT OnHeaderPaint(HWND header);
    int GetCheckAllImage();
    int CheckAllLeft(HWND header);
    BOOL OnHeaderButtonDown(HWND header, CPoint point);
    static LRESULT CALLBACK HeaderWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    int SelectionLook(UINT state) const;

    // ---- columns (GridCtrlColumns.cpp) ----
    int GetRecordMinWidth(int field, int notFirst);
    BOOL FreshFieldDataWidth(int field, int onlyModified);
    // Widens the field to the text of one row when it needs more room;
    // TRUE when the width grew.
    BOOL FreshCellDataWidth(int field, int row);
    // The advance of the widest single-byte character (space to tilde) in the
    // normal font, found once a font; 0 when it cannot be had.
    int GetNarrowCharWidth();
    void FreshRecordDataWidth(int onlyModified);
    void AdjustItemToFit();
    DWORD GetHeaderCtrlParam(int column) const;
    void WidenColumnsToMinimum();
    void BuildHeader(const std::vector<tagGRIDCOLUMN>& columns);
    BOOL OnHeaderNotify(NMHDR* nmhdr, LRESULT* result);

    // ---- persisted layout, menu and command message (GridCtrlMenu.cpp) ----
    void WriteHeaderOrderWidths();
    void SetPrivateAttribute();
    void SavePrivateAttribute();
    void InitContextMenu(HMENU menu);
    void SetGridViewFont();
    void SetGridViewStyle();
    void SetGridViewOrder();
    void OnGridContextMenu(CPoint point);
    LRESULT OnGridCommand(WPARAM command, LPARAM arg);

    CStatic m_wndIndicator;
    CString m_strProfile;
    DWORD m_dwFlags; // low 16 bits the style; high bits: GRID_REMEASURE, GRID_FOCUSED
    tagGRIDEXTENDDATA* m_pExtend = nullptr;
    CGridData m_data;
    int m_nMenuColumn = -1; // the column under the mouse when the menu opened
    // Set by BeginEdit while it asks the parent (LVN_BEGINLABELEDIT): that
    // notification is the grid's own and passes the refusal of the list
    // view's label editing.
    BOOL m_bBeginEditNotify = FALSE;
    // The header's check-all state, counted again only when it may have changed.
    BOOL m_bCheckStale = TRUE;
    // HoldSort: held, and a sort asked for meanwhile.
    BOOL m_bSortHeld = FALSE;
    BOOL m_bSortPending = FALSE;
    int m_nCheckAll = 0;
    int m_nCheckRows = -1;
    // Fields whose needed width was measured since the binding: a field whose
    // texts are all empty (width 0) is not measured again at every refresh.
    std::vector<char> m_measured;
    // GetNarrowCharWidth's answer for the normal font (0: not found yet).
    int m_nNarrowCharWidth = 0;

    static DWORD s_dwDefaultStyle;
    static int s_nDefaultRowSpace;
    static GRIDMAPFUNCTOR s_pfnTextMap;
    static GRIDMAPFUNCTOR s_pfnHeaderMap;
    static CString s_strExtendProfile;
    static int s_nCellMargin;
};
