/*
 * Passes error reports to an optional callback and numbers requests, keeping both in atomics so
 * that no lock is needed. The trace and error-text functions depend on constants.
 */
#include "comm/Diagnostics.h"

#include <atomic>
#include <cstdio>

namespace OrloComm
{
namespace
{
std::atomic<LONG> g_requestCounter{0};
std::atomic<QO_REPORT_CALLBACK> g_reportCallback{nullptr};
const BYTE g_reportSuppressed = 0;
const BYTE g_traceOn = 0;
const void* const g_errorTextTable = nullptr;
} // namespace

void SetReportCallback(QO_REPORT_CALLBACK callback)
{
    g_reportCallback.store(callback);
}

int ReportError(const std::string& message, LONG level, const std::string& source1,
                const std::string& source2)
{
    // Loaded once, so a callback removed by another thread after the test cannot lead to a null
    // call.
    QO_REPORT_CALLBACK callback = g_reportCallback.load();
    if (!callback)
        return 0;
    char levelText[16];
    snprintf(levelText, sizeof levelText, "%li", (long)level);
    std::vector<std::string> texts{message, levelText, source2, source1};
    // The report points at a local vector, valid only until the callback returns.
    QO_REPORT report{390, &texts};
    callback(&report);
    return 1;
}

bool IsReportSuppressed()
{
    return g_reportSuppressed != 0;
}

bool IsTraceOn()
{
    return g_traceOn != 0;
}

bool TraceLog(const char* category, const char* topic, const char* text, int length)
{
    if (g_traceOn)
        return TraceLogWrite(category, topic, text, length);
    return true;
}

bool TraceLogWrite(const char*, const char*, const char*, int)
{
    return true;
}

const void* GetErrorTextTable()
{
    return g_errorTextTable;
}

void LookupErrorText(const void*, std::string& text, LONG)
{
    text.clear();
}

LONG NextRequestId()
{
    // fetch_add returns the old value, so the first caller gets 0 + 1 = 1.
    return g_requestCounter.fetch_add(1) + 1;
}
} // namespace OrloComm
