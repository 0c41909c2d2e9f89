// The column arithmetic of a record-set grid: the minimum width of a column,
// the widths an order text lays out, and fitting the columns into the
// client width. Widths are pixels; text widths come from the caller.
#pragma once

#include <vector>

#include "controls/GridLayout.h"
#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// Extras of the first column: 17 with check boxes, 17 more when grouped, the image width.
inline int GridFirstColumnExtras(BOOL checkBoxes, BOOL grouped, int imageWidth)
{
    return (checkBoxes ? 17 : 0) + (grouped ? 17 : 0) + imageWidth;
}

// Minimum width of a column: headerWidth is the string width of the field's
// name, viewWidth the width its longest text needs, position the column's
// place (only 0 is the first). Twice the cell margin is always added.
AFX_EXT_API int GridMinWidth(int headerWidth, int viewWidth, int position, int extras,
                             BOOL noHeader, BOOL standardLook, int margin);

// The cell margin from the width the list gives a column sized to its header
// and the string width of that header: (auto - string + 1) / 2.
inline int GridCellMargin(int autoWidth, int stringWidth)
{
    return (autoWidth - stringWidth + 1) / 2;
}

// Width of a laid-out column: with fitting the minimum; else the width given
// when > 0, else the width of the column already showing the field (0 when
// none); raised to the minimum.
inline int GridLayoutWidth(BOOL fit, int given, int current, int minWidth)
{
    int w = fit ? minWidth : (given > 0 ? given : current);
    return w < minWidth ? minWidth : w;
}

// Fitting: the current columns (nWidth = their minimum widths) are kept up
// to the first that would pass clientWidth; when all fit, flagged fields not
// among them follow (in the order given, stopping at the first that does not
// fit). At least one column stays; with more than one the spare width is
// shared out evenly (integer division) over all but the first unshared
// columns kept (a sequence column keeps its width).
AFX_EXT_API std::vector<tagGRIDCOLUMN> GridFitColumns(const std::vector<tagGRIDCOLUMN>& current,
                                                      const std::vector<tagGRIDCOLUMN>& flagged,
                                                      int clientWidth, int unshared = 0);
