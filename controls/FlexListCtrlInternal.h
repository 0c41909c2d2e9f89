// Helpers shared by the sources of the record list's window.
#pragma once

#include <cstddef>
#include <cstring>

#include "controls/GridDbf.h"

namespace flexlist
{
inline const char kSequenceCaption[] = "序号";

// Images of the check image list shared with the grid.
enum
{
    kImageUnchecked,
    kImageChecked,
    kImagePartly,
    kImageExpanded,
    kImageCollapsed
};
} // namespace flexlist
