// The library's one export, Print_Tessam_Entrust, and its module entry:
// the library joins the application's chain of modules when it loads.
#include "voucher/VoucherExport.h"

#include "comm/StdFixComm.h"
#include "platform/core/AppInfo.h"
#include "platform/ui/Afx.h"
#include "voucher/DictCache.h"
#include "voucher/LibraryObjects.h"
#include "voucher/Report.h"
#include "voucher/VoucherOrder.h"

namespace
{
struct ModuleEntry
{
    AFX_EXTENSION_MODULE state;
    CDynLinkLibrary* link = nullptr;
    ModuleEntry()
    {
        if (AfxInitExtensionModule(state, ResModuleFromAddress(this)))
            link = new CDynLinkLibrary(state);
    }
    ~ModuleEntry()
    {
        delete link;
        AfxTermExtensionModule(state);
    }
};
ModuleEntry g_module;

// Set while a voucher prints: the print job pumps the caller's messages,
// through which a second voucher could be asked for.
bool g_bRunning = false;

bool IsAbsolute(const CString& path)
{
    return path[0] == '/' || path[0] == '\\' || (path.GetLength() > 2 && path[1] == ':');
}
} // namespace

int Print_Tessam_Entrust(OrloComm::CStdFixComm* comm, const char* customer, LONG order, LONG date,
                         const char* templatePath)
{
    if (!comm)
        return 0;
    if (g_bRunning)
        return 0;
    GetDictCache().SetConnection(comm);
    CString path(templatePath ? templatePath : "");
    path.TrimRight();
    if (path.IsEmpty())
        return 0;
    // A bare name means the template beside the program, not in whatever
    // folder happens to be current.
    if (!IsAbsolute(path))
        path = CString(AfxGetProgramFolder().c_str()) + "/" + path;

    g_bRunning = true;
    struct Reset
    {
        ~Reset() { g_bRunning = false; }
    } reset;
    CReport report;
    report.Document.ClearAll();
    CString error;
    if (!LoadVoucher(comm, customer, order, date, report.Document, &error))
    {
        AfxMessageBox(error, MB_OK);
        return 0;
    }
    report.Run(path, 3, nullptr);
    if (!report.LoadError.IsEmpty())
    {
        AfxMessageBox(report.LoadError, MB_OK);
        return 0;
    }
    if (!report.PrintError.IsEmpty())
    {
        AfxMessageBox(report.PrintError, MB_OK);
        return 0;
    }
    return report.Printed ? 1 : 0;
}
