// Weak stand-ins of the grid's persisted layout, menu, command message,
// export and in-place editing, so that the library links while their own
// files (GridCtrlMenu.cpp, GridCtrlExport.cpp, GridInplaceEdit.cpp) are on
// their way; each real definition replaces its stand-in at link time. The
// file goes away with the last of them.
#include "controls/GridCtrl.h"

#define GRID_PENDING __attribute__((weak))

GRID_PENDING void CGridCtrl::SetAttribute(const char*) {}
GRID_PENDING void CGridCtrl::SetExtendProfileName(const char* file)
{
    s_strExtendProfile = file ? file : "";
}
GRID_PENDING void CGridCtrl::WriteHeaderOrderWidths() {}
GRID_PENDING void CGridCtrl::SetPrivateAttribute()
{
    InitialRecordExtendData();
}
GRID_PENDING void CGridCtrl::SavePrivateAttribute() {}
GRID_PENDING void CGridCtrl::InitContextMenu(HMENU) {}
GRID_PENDING void CGridCtrl::SetGridViewFont() {}
GRID_PENDING void CGridCtrl::SetGridViewStyle() {}
GRID_PENDING void CGridCtrl::SetGridViewOrder() {}
GRID_PENDING void CGridCtrl::OnGridContextMenu(CPoint) {}
GRID_PENDING LRESULT CGridCtrl::OnGridCommand(WPARAM, LPARAM)
{
    return 0;
}
GRID_PENDING void CGridCtrl::ExportToDBF() {}
GRID_PENDING int CGridCtrl::BeginEdit(int, int)
{
    return 0;
}
