// Column arithmetic of the grid: minimum widths, layout widths and fitting.
#include <gtest/gtest.h>

#include <string>

#include "controls/GridColumns.h"

TEST(GridColumns, MinimumWidths)
{
    struct Case
    {
        int header, view, position, extras;
        BOOL noHeader, standard;
        int margin, want;
    } cases[] = {
        {40, 30, 1, 34, FALSE, FALSE, 6, 52},  // not first: max(h, view) + 12
        {40, 50, 1, 34, FALSE, FALSE, 6, 62},
        {40, 30, 0, 34, FALSE, FALSE, 6, 86},  // first: max(h + extras, view + extras)
        {40, 30, 0, 34, FALSE, TRUE, 6, 76},   // standard look: max(h, view + extras)
        {40, 30, 0, 34, TRUE, FALSE, 6, 76},   // no header: view + extras
        {40, 30, 2, 34, TRUE, FALSE, 6, 42},
        {40, 0, 3, 0, TRUE, FALSE, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridMinWidth(c.header, c.view, c.position, c.extras, c.noHeader, c.standard, c.margin), c.want)
            << c.header << "/" << c.view << "/" << c.position;
    EXPECT_EQ(GridFirstColumnExtras(TRUE, TRUE, 16), 50);
    EXPECT_EQ(GridCellMargin(58, 40), 9);
    EXPECT_EQ(GridCellMargin(57, 40), 9);
}

TEST(GridColumns, LayoutWidths)
{
    EXPECT_EQ(GridLayoutWidth(FALSE, 90, 0, 60), 90);
    EXPECT_EQ(GridLayoutWidth(FALSE, 90, 0, 120), 120);
    EXPECT_EQ(GridLayoutWidth(FALSE, 0, 75, 60), 75) << "width 0 keeps the current column's width";
    EXPECT_EQ(GridLayoutWidth(FALSE, 0, 0, 60), 60);
    EXPECT_EQ(GridLayoutWidth(TRUE, 90, 75, 60), 60) << "fitting lays out minimum widths";
}

namespace
{
std::string Text(const std::vector<tagGRIDCOLUMN>& c)
{
    std::string s;
    for (const tagGRIDCOLUMN& x : c)
        s += std::to_string(x.nField) + ":" + std::to_string(x.nWidth) + " ";
    return s;
}
} // namespace

TEST(GridColumns, Fitting)
{
    std::vector<tagGRIDCOLUMN> current{{0, 100}, {1, 80}, {2, 60}};
    std::vector<tagGRIDCOLUMN> flagged{{0, 100}, {1, 80}, {2, 60}, {3, 50}};
    struct Case
    {
        int width;
        const char* want;
    } cases[] = {
        {280, "0:113 1:93 2:73 "},        // all fit, field 3 would not: 40 spare / 3
        {290, "0:100 1:80 2:60 3:50 "},   // exactly fits
        {300, "0:102 1:82 2:62 3:52 "},
        {400, "0:127 1:107 2:87 3:77 "},  // 110 spare / 4
        {200, "0:110 1:90 "},             // column 2 dropped: 20 spare / 2
        {50, "0:100 "},                   // the first stays even when wider
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(GridFitColumns(current, flagged, c.width)), c.want) << c.width;
    EXPECT_EQ(GridFitColumns({}, flagged, 300).size(), 4u);
}
