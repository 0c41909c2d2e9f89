/*
 * Maps run-time locale names to a code page and keeps the current one in a single atomic, without
 * calling the C library's setlocale.
 */
#include "platform/core/CrtLocale.h"

#include <atomic>
#include <cstring>
#include <strings.h>

namespace
{
std::atomic<UINT> g_codePage{20127};

const char* NameOf(UINT cp)
{
    return cp == 936 ? "Chinese_China.936" : "C";
}
} // namespace

UINT CrtLocaleCodePage(const char* name)
{
    if (!name)
        return 0;
    // Compared with case, unlike the names below: "c" is unknown and gives 0.
    if (strcmp(name, "C") == 0)
        return 20127;
    static const char* const gbk[] = {"",
                                      "chinese-simplified",
                                      "chs",
                                      "chinese",
                                      "chinese_china.936",
                                      "chinese (simplified)_china.936",
                                      "chinese_prc.936",
                                      ".936"};
    for (const char* n : gbk)
        if (strcasecmp(name, n) == 0)
            return 936;
    size_t len = strlen(name);
    // The length test asks for text before the suffix; the bare ".936" is already in the table.
    if (len > 4 && strcmp(name + len - 4, ".936") == 0)
        return 936;
    return 0;
}

const char* _tsetlocale(int category, const char* locale)
{
    if (category != LC_ALL && category != LC_CTYPE && category != LC_COLLATE &&
        category != LC_MONETARY && category != LC_NUMERIC && category != LC_TIME)
        return nullptr;
    // A query returns the recorded locale whatever the category.
    if (!locale)
        return NameOf(g_codePage.load());
    UINT cp = CrtLocaleCodePage(locale);
    if (!cp)
        return nullptr;
    // Other categories get the requested name back but store nothing: after (LC_TIME, "chs") a
    // query still reports the earlier locale.
    if (category == LC_ALL || category == LC_CTYPE)
        g_codePage.store(cp);
    return NameOf(cp);
}

UINT GetCrtCodePage()
{
    return g_codePage.load();
}
