/*
 * Turns a comma-separated list of category numbers into the "value,text" items of a combo box,
 * dropping numbers by page, by the rule for the product's category and by the current session's
 * range. The range goes through CategoryListHas, so it is matched by whole numbers; a session row
 * outside its table leaves that filter out.
 */
#include "pages/OrderCategories.h"

#include "session/ProductTable.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SharedHelpers.h"

BOOL CategoryListHas(const char* list, int value)
{
    CStringArray items;
    SplitString(list ? list : "", ",", items);
    // Each item is compared as a complete number, so 5 is not found in "55,56".
    for (int i = 0; i < items.GetSize(); ++i)
        if (atoi(items[i]) == value)
            return TRUE;
    return FALSE;
}

CString FormatCategoryItems(const char* allowed, int productRow)
{
    CString range;
    LONG session = g_nCurrentSessionRow;
    if (session >= 0 && session < g_recTradeSessions.GetCount())
        range = g_recTradeSessions.Get(2005, session).Left(127);
    const CString productCategory =
        productRow >= 0 && productRow < g_recProducts.GetCount() ? g_recProducts.Get(2008, productRow) : CString();
    CStringArray values;
    SplitString(allowed ? allowed : "", ",", values);
    CString items;
    for (int i = 0; i < values.GetSize(); ++i)
    {
        int v = atoi(values[i]);
        if ((v % 2 != 0 && g_nCurrentPageId == 9) || (v % 2 == 0 && g_nCurrentPageId == 10))
            continue;
        int rule = g_recCategoryRules.LocateEx({{683, (const char*)values[i]}, {2008, (const char*)productCategory}});
        // A category without a rule row gets restriction 0 and stays in the box.
        LONG restriction = rule >= 0 ? g_recCategoryRules.GetLong(1355, rule) : 0;
        if (restriction & 0x100)
            continue;
        if (!range.IsEmpty() && !CategoryListHas(range, v))
            continue;
        CString item;
        item.Format("%d,%s", v, (const char*)GetOrderCategoryText(v));
        if (!items.IsEmpty())
            items += '|';
        items += item;
    }
    return items;
}
