// FlexNumericFormat: the number texts of the grids and edits, fixed-point or
// grouped with thousands separators under one library-wide grouping.
#pragma once

#include "platform/core/Export.h"

// The library-wide grouping: 0 at start (no grouping); a value above 0 is
// the group size given to the number formatter (3: "1,234,567").
AFX_EXT_API void SetFlexNumericGrouping(int grouping);

// Writes v with exactly decimals digits after the point into out, which
// holds 32 bytes. Grouping <= 0: the fixed-point text (printf "%.*f").
// Grouping > 0: the "%lf" text of v through the system number formatter
// (that many decimals, rounded on the decimal text; leading zero; the
// grouping as group size; '.' and ','; a leading minus). When the text does
// not fit the 32 bytes, or the formatter refuses it (NaN, infinity, more
// than 9 decimals), out is "". A negative decimals counts as 0.
AFX_EXT_API void FlexNumericFormat(double v, int decimals, char* out);
