/*
 * Finds the first empty field of a form and runs a change request to its end, copying answer and
 * text out before Release ends the use of r.
 */
#include "app/ChangeRequest.h"

#include "session/FixRequest.h"

BOOL FocusFirstEmpty(CDialog* dlg, std::initializer_list<std::pair<const CString*, CWnd*>> fields)
{
    for (const auto& field : fields)
        if (field.first->IsEmpty())
        {
            dlg->GotoDlgCtrl(field.second);
            return TRUE;
        }
    return FALSE;
}

LONG SendChangeRequest(CFixRequest* r, CString* text)
{
    r->SendAndWait();
    r->NextRow();
    LONG answer = r->GetLong(507);
    *text = r->GetErrorText();
    CFixRequest::Release(r);
    return answer;
}
