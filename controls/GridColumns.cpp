// Column widths and fitting of the record-set grid.
#include "controls/GridColumns.h"

#include <algorithm>

int GridMinWidth(int headerWidth, int viewWidth, int position, int extras, BOOL noHeader,
                 BOOL standardLook, int margin)
{
    bool first = position == 0;
    int w;
    if (noHeader)
        w = std::max(0, viewWidth + (first ? extras : 0));
    else if (!first)
        w = std::max(headerWidth, viewWidth);
    else
        w = std::max(standardLook ? headerWidth : headerWidth + extras, viewWidth + extras);
    return w + 2 * margin;
}

std::vector<tagGRIDCOLUMN> GridFitColumns(const std::vector<tagGRIDCOLUMN>& current,
                                          const std::vector<tagGRIDCOLUMN>& flagged,
                                          int clientWidth, int unshared)
{
    std::vector<tagGRIDCOLUMN> kept;
    int sum = 0;
    bool all = true;
    for (const tagGRIDCOLUMN& c : current)
    {
        // A column that ends exactly at clientWidth is still kept; only one passing it stops the
        // walk.
        if (sum + c.nWidth > clientWidth)
        {
            all = false;
            break;
        }
        kept.push_back(c);
        sum += c.nWidth;
    }
    if (all)
        for (const tagGRIDCOLUMN& f : flagged)
        {
            bool shown = std::any_of(kept.begin(), kept.end(),
                                     [&](const tagGRIDCOLUMN& k) { return k.nField == f.nField; });
            if (shown)
                continue;
            if (sum + f.nWidth > clientWidth)
                break;
            kept.push_back(f);
            sum += f.nWidth;
        }
    // The first column stays even when it alone is wider than the client area, so sum may then
    // exceed clientWidth. That case holds one column and is not shared out below, which keeps
    // extra from going negative.
    if (kept.empty() && !current.empty())
    {
        kept.push_back(current[0]);
        sum = current[0].nWidth;
    }
    int shared = (int)kept.size() - std::max(0, unshared);
    if (kept.size() > 1 && shared > 0)
    {
        // With clientWidth 400, four columns summing to 310 and unshared 1, three columns share 90
        // and each gains 30, starting at index 1. A remainder of the division stays unused at the
        // right.
        int extra = (clientWidth - sum) / shared;
        for (size_t i = kept.size() - (size_t)shared; i < kept.size(); ++i)
            kept[i].nWidth += extra;
    }
    return kept;
}
