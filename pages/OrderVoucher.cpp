#include "pages/OrderVoucher.h"

#include <unistd.h>

#include "platform/core/DynamicLibrary.h"
#include "platform/core/File.h"
#include "platform/ui/Afx.h"
#include "session/ProgramFolders.h"
#include "session/TradeFixComm.h"

namespace
{
VOUCHERPRINTPROC s_proc = nullptr;
CString s_loadedFrom; // the library's path, once its export was had
VOUCHERPRINTPROC s_override = nullptr;
CString s_folder; // empty: the program folder

CString VoucherFolder()
{
    return s_folder.IsEmpty() ? GetModuleDir() : s_folder;
}

// A template named without a folder is the one in the program folder.
CString TemplatePath(const char* name)
{
    CString path = NativePath(name).c_str();
    return path.Left(1) == "/" ? path : VoucherFolder() + "/" + path;
}

void ShowVoucherError(const char* format, const CString& path)
{
    CString text;
    text.Format(format, (const char*)path);
    ::MessageBox(nullptr, text, "打印凭证", MB_OK | MB_ICONSTOP);
}
} // namespace

VOUCHERPRINTPROC GetVoucherPrintProc()
{
    if (s_override)
        return s_override;
    // By its full path in the program folder, never by a search path.
    const CString path = VoucherFolder() + "/libviduz.so";
    if (!s_proc || s_loadedFrom != path)
    {
        s_proc = nullptr;
        if (HMODULE module = LoadLibrary(path))
            s_proc = (VOUCHERPRINTPROC)GetProcAddress(module, "Print_Tessam_Entrust");
        if (s_proc)
            s_loadedFrom = path;
    }
    return s_proc;
}

void SetVoucherPrintProc(VOUCHERPRINTPROC proc)
{
    s_override = proc;
}

void SetVoucherFolder(const char* folder)
{
    s_folder = folder ? folder : "";
}

int PrintOrderVoucher(const char* customer, LONG order, LONG date, const char* templateName)
{
    if (s_override)
        return s_override(g_pSession, customer, order, date, templateName);
    // Nothing would print without the template or the library: the customer
    // is told which one is missing rather than seeing nothing happen.
    const CString tpl = TemplatePath(templateName ? templateName : "");
    if (access(tpl, R_OK) != 0)
    {
        ShowVoucherError("无法打印凭证:找不到凭证模板 %s", tpl);
        return 0;
    }
    VOUCHERPRINTPROC proc = GetVoucherPrintProc();
    if (!proc)
    {
        const CString library = VoucherFolder() + "/libviduz.so";
        ShowVoucherError(access(library, F_OK) == 0 ? "无法打印凭证:凭证库 %s 不能载入"
                                                     : "无法打印凭证:找不到凭证库 %s",
                         library);
        return 0;
    }
    return proc(g_pSession, customer, order, date, tpl);
}
