// CGridCtrl: the persisted layout ("LISTORDER", "LISTCTRL", "LISTFONT" of the
// private store, keyed by the profile name), the context menu, the private
// command message and the font, style and column dialogs.
#include <cstdio>
#include <cstring>
#include <string>

#include "controls/GridCtrl.h"
#include "controls/ListDialogs.h"
#include "controls/ListRows.h"
#include "controls/GridStyleDlg.h"
#include "platform/ui/CommonDialogs.h"
#include "records/Configure.h"

namespace
{
// Menu items of the grid, by command.
enum : UINT
{
    // These values travel as wParam of WM_GRIDCOMMAND, with lParam as the argument. 1 and 2 also
    // go on to SortColumn as the direction, so they cannot be renumbered on their own.
    // InitContextMenu puts just 12, 13, 22, 23, 24 and 100 on the menu.
    kCmdSortAscending = 1,
    kCmdSortDescending = 2,
    kCmdGridColor = 3,
    kCmdSelectedText = 4,
    kCmdSelectedBk = 5,
    kCmdSelectedText2 = 6,
    kCmdSelectedBk2 = 7,
    kCmdGridLines = 8,
    kCmdIndicator = 10,
    kCmdHeaderGridColor = 11,
    kCmdColumnChooser = 12,
    kCmdFontDialog = 13,
    kCmdListColor = 14,
    kCmdGetFlags = 15,
    kCmdSetStyle = 16,
    kCmdGetGridColor = 17,
    kCmdFitColumns = 19,
    kCmdSortedColor = 21,
    kCmdStyleDialog = 22,
    kCmdToggleGridLines = 23,
    kCmdToggleIndicator = 24,
    kCmdExport = 100,
};
// Ids of the parent's own items start here.
constexpr UINT kFirstParentCommand = 200;
// The top byte is set, so no colour made by RGB() can equal this marker, and it also differs from
// 0xFFFFFFFF, which stands for no colour.
constexpr COLORREF kHeaderTakesListBk = 0xFF000000;
// The style bits an attribute text may change. SetAttribute clears and rewrites these two and
// leaves every other flag as it was.
constexpr DWORD kLookStyles = GRIDS_GRIDLINES | GRIDS_INDICATOR;

// The grid's look as its attribute text holds it: the style bits, row
// sizes and colours (the list's own colours are the caller's).
tagGRIDLOOK LookOf(DWORD flags, const tagGRIDEXTENDDATA& x)
{
    // crBk and crText are not filled here: SavePrivateAttribute reads them from the list, and
    // SetAttribute applies them when they are 0 or more.
    tagGRIDLOOK look;
    look.dwStyle = flags & kLookStyles;
    look.nRowSpace = x.nRowSpace;
    look.nRowHeight = x.nRowHeight;
    look.crGrid = x.crGrid;
    look.crHeaderBk = x.crHeaderBk;
    look.crHeaderText = x.crHeaderText;
    look.crHeaderGrid = x.crHeaderGrid;
    look.crSelectedBk = x.crSelectedBk;
    look.crSelectedText = x.crSelectedText;
    return look;
}
} // namespace

void CGridCtrl::SetExtendProfileName(const char* file)
{
    // A null name is stored as an empty string.
    s_strExtendProfile = file ? file : "";
}

// ---- attributes ----

void CGridCtrl::SetAttribute(const char* text)
{
    // Without the extended data there is nowhere to put the look.
    if (!m_pExtend || !text)
        return;
    // The text is applied on top of the current look, so a setting that ApplyGridAttribute leaves
    // alone is written back unchanged.
    tagGRIDLOOK look = LookOf(m_dwFlags, *m_pExtend);
    ApplyGridAttribute(text, look);
    m_dwFlags = (m_dwFlags & ~kLookStyles) | look.dwStyle;
    m_pExtend->nRowSpace = look.nRowSpace;
    m_pExtend->nRowHeight = look.nRowHeight;
    m_pExtend->crGrid = look.crGrid;
    m_pExtend->crHeaderBk = look.crHeaderBk;
    m_pExtend->crHeaderText = look.crHeaderText;
    m_pExtend->crHeaderGrid = look.crHeaderGrid;
    m_pExtend->crSelectedBk = look.crSelectedBk;
    m_pExtend->crSelectedText = look.crSelectedText;
    // The list's colours need a window and are compared as signed numbers: -1 is CLR_NONE and is
    // skipped, while 0 is black and is applied. The text background follows the list background,
    // or the cells' text would stand on another colour.
    if (m_hWnd && look.crBk >= 0)
    {
        SetBkColor((COLORREF)look.crBk);
        SetTextBkColor((COLORREF)look.crBk);
    }
    if (m_hWnd && look.crText >= 0)
        SetTextColor((COLORREF)look.crText);
}

void CGridCtrl::SavePrivateAttribute()
{
    // The profile name is the key of the entry, so a grid without one saves nothing.
    if (!m_pExtend || m_strProfile.IsEmpty() || (m_dwFlags & GRIDS_NOPROFILEATTR))
        return;
    tagGRIDLOOK look = LookOf(m_dwFlags, *m_pExtend);
    // The list's own colours; CLR_NONE and other negative values are left out.
    look.crBk = m_hWnd ? (LONG)GetBkColor() : -1;
    // As a LONG, 0xFFFFFFFF becomes -1, the same value a grid without a window stores here.
    look.crText = m_hWnd ? (LONG)GetTextColor() : -1;
    WritePrivateConfigure("LISTCTRL", m_strProfile, FormatGridAttribute(look));
}

void CGridCtrl::SetPrivateAttribute()
{
    // The stored look comes before the stored font. Both need a profile name and are skipped under
    // GRIDS_NOPROFILEATTR.
    if (!m_strProfile.IsEmpty() && !(m_dwFlags & GRIDS_NOPROFILEATTR))
    {
        SetAttribute(ReadPrivateConfigure("LISTCTRL", m_strProfile, ""));
        LOGFONT lf;
        if (m_hWnd && ReadGridFont(m_strProfile, &lf))
        {
            // If the font cannot be created, the grid stays with the one it has.
            HFONT font = ::CreateFontIndirect(&lf);
            if (font)
            {
                // The grid keeps its own copy of the font.
                SendMessage(WM_SETFONT, (WPARAM)font, FALSE);
                ::DeleteObject(font);
            }
        }
    }
    // Runs for a grid without a profile as well, and after any stored look and font are in place.
    InitialRecordExtendData();
}

void CGridCtrl::WriteHeaderOrderWidths()
{
    if (m_strProfile.IsEmpty() || !GetFixRecord() || !m_hWnd)
        return;
    std::vector<tagGRIDCOLUMN> columns;
    // Walks the columns in display order and notes the field and present width of each. A column
    // without a field (negative index) is left out, since the order is stored by field.
    int n = GetColumnCount();
    for (int c = 0; c < n; ++c)
    {
        int field = GetFieldIndex(c);
        if (field >= 0)
            columns.push_back({field, GetColumnWidth(c)});
    }
    WritePrivateConfigure("LISTORDER", m_strProfile, FormatGridOrder(GetFixRecord(), columns));
}

// ---- context menu ----

void CGridCtrl::InitContextMenu(HMENU menu)
{
    // GRIDS_NOMENU adds nothing, so the menu stays as the caller passed it.
    if (!menu || (m_dwFlags & GRIDS_NOMENU))
        return;
    // The layout items change settings that are stored under the profile name, so a grid without
    // one is offered the export alone.
    if (!m_strProfile.IsEmpty())
    {
        // Choosing columns needs a visible header. SetGridViewOrder makes the same tests and would
        // return without a dialog otherwise.
        BOOL header =
            !(GetStyle() & LVS_NOCOLUMNHEADER) && GetHeaderCtrl() && GetHeaderCtrl()->m_hWnd;
        if (header)
        {
            ::AppendMenu(menu, MF_STRING, kCmdColumnChooser, "设置显示栏目和顺序");
            ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        }
        if (!(m_dwFlags & GRIDS_NOMENUSTYLE))
        {
            ::AppendMenu(menu, MF_STRING, kCmdFontDialog, "设置显示字体");
            ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenu(menu, MF_STRING, kCmdStyleDialog, "设置列表显示风格");
            ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenu(menu, MF_STRING | ((m_dwFlags & GRIDS_INDICATOR) ? MF_CHECKED : 0),
                         kCmdToggleIndicator, "显示记录指示器");
            ::AppendMenu(menu, MF_STRING | ((m_dwFlags & GRIDS_GRIDLINES) ? MF_CHECKED : 0),
                         kCmdToggleGridLines, "显示网格线");
            ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        }
    }
    ::AppendMenu(menu, MF_STRING, kCmdExport, "保存到DBF文件");
}

void CGridCtrl::OnGridContextMenu(CPoint point)
{
    SetFocus();
    if (!GetMemRecord())
        return;
    // A menu asked for from the keyboard opens at the mouse.
    m_nMenuColumn = ContextMenuColumn(*this, point, GetColumnCount());

    // Zero means that nothing was chosen.
    UINT chosen = TrackListContextMenu(*this, point);
    if (!chosen)
        return;
    // The choice is posted, not sent, so this handler has returned before a dialog opens. Ids
    // below 200 come back to OnGridCommand with the clicked column as argument: 13 opens the font
    // dialog. From 200 on they go to the parent as WM_COMMAND, with this window as the source.
    HWND self = m_hWnd;
    HWND parent = ::GetParent(self);
    if (chosen < kFirstParentCommand)
        ::PostMessage(self, WM_GRIDCOMMAND, chosen, (LPARAM)m_nMenuColumn);
    else if (parent)
        ::PostMessage(parent, WM_COMMAND, chosen, (LPARAM)self);
}

// ---- the command message ----

LRESULT CGridCtrl::OnGridCommand(WPARAM command, LPARAM arg)
{
    // Returns 0 without extended data and 1 after a command, even an unknown one. The two queries
    // return their value instead.
    if (!m_pExtend)
        return 0;
    // The header is a window of its own, so invalidating the list does not repaint it.
    auto repaint = [this](BOOL header)
    {
        Invalidate(FALSE);
        if (header && GetHeaderCtrl() && GetHeaderCtrl()->m_hWnd)
            GetHeaderCtrl()->Invalidate(FALSE);
    };
    switch (command)
    {
    case kCmdSortAscending:
    case kCmdSortDescending:
        // The argument is the column, which the context menu passes as m_nMenuColumn.
        SortColumn((int)arg, (int)command);
        break;
    case kCmdGridColor:
        m_pExtend->crGrid = (DWORD)arg;
        repaint(FALSE);
        break;
    case kCmdSelectedText:
    case kCmdSelectedText2:
        m_pExtend->crSelectedText = (DWORD)arg;
        repaint(FALSE);
        break;
    case kCmdSelectedBk:
    case kCmdSelectedBk2:
        m_pExtend->crSelectedBk = (DWORD)arg;
        repaint(FALSE);
        break;
    case kCmdGridLines:
        // A non-zero argument turns the lines on and zero turns them off. Nothing is stored here;
        // the toggle command below does that.
        m_dwFlags = arg ? (m_dwFlags | GRIDS_GRIDLINES) : (m_dwFlags & ~(DWORD)GRIDS_GRIDLINES);
        repaint(FALSE);
        break;
    case kCmdIndicator:
        m_dwFlags = arg ? (m_dwFlags | GRIDS_INDICATOR) : (m_dwFlags & ~(DWORD)GRIDS_INDICATOR);
        // Called after the flag changes, because it reads the flag to decide between showing and
        // hiding.
        LocateIndicator();
        break;
    case kCmdHeaderGridColor:
        m_pExtend->crHeaderGrid = (DWORD)arg;
        repaint(TRUE);
        break;
    case kCmdColumnChooser:
        SetGridViewOrder();
        break;
    case kCmdFontDialog:
        SetGridViewFont();
        break;
    case kCmdListColor:
        SetBkColor((COLORREF)arg);
        SetTextBkColor((COLORREF)arg);
        repaint(FALSE);
        break;
    case kCmdGetFlags:
        return (LRESULT)GetFlags();
    case kCmdSetStyle:
        // The mask covers the low sixteen bits, the part of the flags that the painting code reads
        // as style.
        SetExStyle((DWORD)arg, 0xFFFF);
        break;
    case kCmdGetGridColor:
        return (LRESULT)m_pExtend->crGrid;
    case kCmdFitColumns:
        // The widths are stored after the fit, so the saved layout holds the new ones.
        AdjustField(-1);
        WriteHeaderOrderWidths();
        break;
    case kCmdSortedColor:
        m_pExtend->crSortedColumn = (DWORD)arg;
        repaint(FALSE);
        break;
    case kCmdStyleDialog:
        SetGridViewStyle();
        break;
    case kCmdToggleGridLines:
        // The toggle works out the opposite state, runs the plain on/off command with it and then
        // saves, so a user's choice lasts while a program's own command does not touch the store.
        OnGridCommand(kCmdGridLines, !(m_dwFlags & GRIDS_GRIDLINES));
        SavePrivateAttribute();
        break;
    case kCmdToggleIndicator:
        OnGridCommand(kCmdIndicator, !(m_dwFlags & GRIDS_INDICATOR));
        SavePrivateAttribute();
        break;
    case kCmdExport:
        ExportToDBF();
        break;
    default:
        break;
    }
    return 1;
}

// ---- the dialogs ----

void CGridCtrl::SetGridViewFont()
{
    if (!m_pExtend || !m_hWnd)
        return;
    LOGFONT lf{};
    COLORREF color = GetTextColor();
    // The dialog runs its own message loop, so the extended data is tested again once it closes.
    if (!ChooseListFont(this, m_pExtend->hNormalFont, lf, color) || !m_pExtend)
        return;
    // Set before saving, because SavePrivateAttribute reads the text colour back from the list.
    SetTextColor(color);
    if (!m_strProfile.IsEmpty())
    {
        WriteGridFont(m_strProfile, &lf);
        SavePrivateAttribute();
    }
    // Done after WriteGridFont, so the stored font keeps the character set as chosen, while the
    // live font uses DEFAULT_CHARSET in place of 0 (ANSI_CHARSET).
    if (lf.lfCharSet == 0)
        lf.lfCharSet = DEFAULT_CHARSET;
    if (HFONT font = ::CreateFontIndirect(&lf))
    {
        SendMessage(WM_SETFONT, (WPARAM)font, TRUE);
        ::DeleteObject(font);
    }
    Refresh();
}

void CGridCtrl::SetGridViewStyle()
{
    if (!m_pExtend || !m_hWnd)
        return;
    CGridStyleDlg dlg(this);
    // A spacing of 0 or less means that none was set, and the dialog then starts from the shared
    // default.
    dlg.m_nRowSpace = m_pExtend->nRowSpace > 0 ? m_pExtend->nRowSpace : s_nDefaultRowSpace;
    dlg.m_crBk = GetBkColor();
    dlg.m_crText = GetTextColor();
    // The marker tells the dialog that the header follows the list background; it is tested again
    // when the results are taken over.
    dlg.m_crHeaderBk =
        (m_dwFlags & GRIDS_HEADERLISTBK) ? kHeaderTakesListBk : m_pExtend->crHeaderBk;
    dlg.m_crHeaderText = m_pExtend->crHeaderText;
    dlg.m_crSelectedBk = m_pExtend->crSelectedBk;
    dlg.m_crSelectedText = m_pExtend->crSelectedText;
    dlg.m_crGrid = m_pExtend->crGrid;
    dlg.m_crHeaderGrid = m_pExtend->crHeaderGrid;
    int oldSpace = dlg.m_nRowSpace;
    HWND self = m_hWnd;
    // The grid can be destroyed while the dialog is open, so the window handle saved beforehand is
    // tested before any member is read.
    if (dlg.DoModal() != IDOK || !::IsWindow(self) || !m_pExtend)
        return;
    // No colour chosen becomes the system's window colours, so the list gets real colours that can
    // be filled and saved.
    COLORREF bk = dlg.m_crBk == 0xFFFFFFFF ? ::GetSysColor(COLOR_WINDOW) : dlg.m_crBk;
    COLORREF text = dlg.m_crText == 0xFFFFFFFF ? ::GetSysColor(COLOR_WINDOWTEXT) : dlg.m_crText;
    SetBkColor(bk);
    SetTextBkColor(bk);
    SetTextColor(text);
    // A header that takes the list's background keeps its own colour.
    if (dlg.m_crHeaderBk != kHeaderTakesListBk)
        m_pExtend->crHeaderBk = dlg.m_crHeaderBk;
    m_pExtend->crHeaderText = dlg.m_crHeaderText;
    m_pExtend->crSelectedBk = dlg.m_crSelectedBk;
    m_pExtend->crSelectedText = dlg.m_crSelectedText;
    m_pExtend->crGrid = dlg.m_crGrid;
    m_pExtend->crHeaderGrid = dlg.m_crHeaderGrid;
    // Only a changed spacing of at least 3 is taken: from 6, a choice of 8 is stored and 2 is
    // ignored. An unchanged value is not written, so a grid on the default stays on it.
    if (dlg.m_nRowSpace != oldSpace && dlg.m_nRowSpace >= 3)
    {
        m_pExtend->nRowSpace = dlg.m_nRowSpace;
        // Clears the height that belonged to the old spacing before measuring again.
        m_pExtend->nItemHeight = 0;
        MeasureItemHeight();
    }
    // Saved last, since the text is built from the flags, the extended data and the list's colours
    // set above.
    SavePrivateAttribute();
    ::RedrawWindow(m_hWnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ERASE);
    if (GetHeaderCtrl() && GetHeaderCtrl()->m_hWnd)
        GetHeaderCtrl()->Invalidate(FALSE);
}

void CGridCtrl::SetGridViewOrder()
{
    CFixRecord* record = GetFixRecord();
    CMemRecord* mem = GetMemRecord();
    // The result is stored under the profile name and the columns are shown by the header, so both
    // must exist before the dialog opens.
    if (!record || !mem || !m_pExtend || m_strProfile.IsEmpty() ||
        (GetStyle() & LVS_NOCOLUMNHEADER) || !GetHeaderCtrl() || !GetHeaderCtrl()->m_hWnd)
        return;
    char item[64];
    CString order;
    int n = GetColumnCount();
    for (int c = 0; c < n; ++c)
    {
        int field = GetFieldIndex(c);
        if (field < 0)
            continue;
        // Columns are named by the record's identity, not by field index. Columns with identities
        // 3, 1 and 7 give "3,1,7".
        snprintf(item, sizeof item, "%d", (int)record->GetIndexID(field));
        if (!order.IsEmpty())
            order += ",";
        order += item;
    }
    CString fields;
    // Offers the fields below the column field count as "identity:title" pairs, such as
    // "3:Name,1:Price", without those listed in strDisabled.
    int count = m_data.GetColumnFieldCount();
    for (int f = 0; f < count; ++f)
    {
        UINT id = record->GetIndexID(f);
        if (IsGridIdentityListed(m_pExtend->strDisabled, id))
            continue;
        char name[40] = "";
        mem->GetFieldInfo(f, name, nullptr, nullptr, nullptr, nullptr);
        // The title goes through the header map when one is set; a null answer falls back to the
        // field's own name.
        const char* shown = s_pfnHeaderMap ? s_pfnHeaderMap(name) : name;
        snprintf(item, sizeof item, "%u:", id);
        if (!fields.IsEmpty())
            fields += ",";
        fields += item;
        fields += shown ? shown : name;
    }
    CString chosen;
    if (!ChooseListOrder(this, fields, order, chosen) || !m_pExtend)
        return;
    // Order first, then the fit, then the save: the fit changes widths, and the stored layout must
    // hold the final ones.
    SetColumnOrder(chosen);
    if (m_dwFlags & GRIDS_FIT)
        AdjustItemToFit();
    WriteHeaderOrderWidths();
}
