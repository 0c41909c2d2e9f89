// The paged record set as the report engine reads it: the text of a field,
// by name or by index, as a framework string.
#pragma once

#include "voucher/PagedRecordSet.h"

class CReportRecordSet : public CPagedRecordSet
{
public:
    CString GetFieldText(const char* name, LONG row = -1) { return GetText(FindField(name), row); }
    CString GetFieldText(LONG field, LONG row = -1) { return GetText(field, row); }
};
