// The lock count of the calling thread's temporary objects and their
// freeing (AfxLockTempMaps and AfxUnlockTempMaps).
#include "platform/ui/UiInternal.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/gdi/ImageList.h"

namespace
{
thread_local int t_tempMapLock = 0;
} // namespace

int ui::TempMapLockCount()
{
    return t_tempMapLock;
}

void AfxLockTempMaps()
{
    ++t_tempMapLock;
}

BOOL AfxUnlockTempMaps(BOOL deleteTemps)
{
    if (t_tempMapLock <= 0)
        return FALSE; // nothing was locked
    if (--t_tempMapLock == 0 && deleteTemps)
    {
        CWnd::DeleteTempMap();
        CImageList::DeleteTempMap();
    }
    return TRUE;
}

int uitest::TemporaryObjects()
{
    return ui::ThreadTempWnds() + ui::ThreadTempImageLists();
}
