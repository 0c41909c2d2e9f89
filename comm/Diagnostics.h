// The library's diagnostic hooks and its request counter. The hooks exist
// for the library's callers but nothing switches them on: no report callback
// is installed, the trace and suppress flags stay 0 and there is no
// error-text table, so reports and traces have no visible effect.
#pragma once

#include <string>
#include <vector>

#include "platform/core/WinTypes.h"

namespace OrloComm
{
// What a report callback is handed: the kind (390) and the texts message,
// level, source 2, source 1 in this order.
struct QO_REPORT
{
    LONG kind;
    const std::vector<std::string>* texts;
};
typedef BYTE (*QO_REPORT_CALLBACK)(const QO_REPORT* report);

// Installs the report callback (null removes it). Nothing in the system
// calls it; tests do.
void SetReportCallback(QO_REPORT_CALLBACK callback);

// Returns 0 at once without a callback; else hands the callback the report
// and returns non-zero. Levels: 1 crypto-library loading, 2 cipher failures.
int ReportError(const std::string& message, LONG level, const std::string& source1,
                const std::string& source2);
// The report-suppressed flag (always false).
bool IsReportSuppressed();
// Whether the trace flag is set: callers build a trace's texts only then.
bool IsTraceOn();
// Passes its arguments to TraceLogWrite when the trace flag is set; true.
bool TraceLog(const char* category, const char* topic, const char* text, int length);
bool TraceLogWrite(const char* category, const char* topic, const char* text, int length);
// The error-text table (always null) and the lookup in it (the out text is
// always empty); callers look only when the table is set.
const void* GetErrorTextTable();
void LookupErrorText(const void* table, std::string& text, LONG code);

// Process-wide numbers 1, 2, 3, ... by atomic increment.
LONG NextRequestId();
} // namespace OrloComm
