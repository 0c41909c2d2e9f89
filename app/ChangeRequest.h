// What the password and mobile-number changes share: the first empty field
// takes the focus before anything is sent, and a change request is sent and
// answered in one step.
#pragma once

#include <initializer_list>
#include <utility>

#include "platform/ui/Afx.h"

class CFixRequest;

// Moves the focus to the edit of the first empty text, in order; TRUE when
// there was one (nothing is sent then).
BOOL FocusFirstEmpty(CDialog* dlg, std::initializer_list<std::pair<const CString*, CWnd*>> fields);

// Sends the request, waits, steps to its first answer row and releases it.
// Returns that row's 507 (0 without a row); *text gets the request's error
// text (the server's 508, or the library's text of a failed wait).
LONG SendChangeRequest(CFixRequest* r, CString* text);
