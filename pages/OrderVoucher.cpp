#include "pages/OrderVoucher.h"

#include "platform/core/DynamicLibrary.h"
#include "session/ProgramFolders.h"
#include "session/TradeFixComm.h"

namespace
{
VOUCHERPRINTPROC s_proc = nullptr;
VOUCHERPRINTPROC s_override = nullptr;
} // namespace

VOUCHERPRINTPROC GetVoucherPrintProc()
{
    if (s_override)
        return s_override;
    if (!s_proc)
    {
        // By its full path in the program folder, never by a search path.
        CString path = GetModuleDir() + "/libviduz.so";
        if (HMODULE module = LoadLibrary(path))
            s_proc = (VOUCHERPRINTPROC)GetProcAddress(module, "Print_Tessam_Entrust");
    }
    return s_proc;
}

void SetVoucherPrintProc(VOUCHERPRINTPROC proc)
{
    s_override = proc;
}

int PrintOrderVoucher(const char* customer, LONG order, LONG date, const char* templateName)
{
    VOUCHERPRINTPROC proc = GetVoucherPrintProc();
    return proc ? proc(g_pSession, customer, order, date, templateName) : 0;
}
