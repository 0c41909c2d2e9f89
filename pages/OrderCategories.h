// The trade categories the order forms offer: the items of a category box
// built from an allowed list, and the whole-item test of a list.
#pragma once

#include "platform/core/CString.h"

// The box items ("value,text|...") of the allowed list's values (','
// separated) for the product row (-1 none): a value is left out on the
// agreement buy board (page 9) when odd and on the sell board (page 10)
// when even, when the category rule of the product's category has bit
// 0x100, and when the current trading session names a category range
// that lacks it.
CString FormatCategoryItems(const char* allowed, int productRow);
// Whether the ','-separated list holds the value as a whole item.
BOOL CategoryListHas(const char* list, int value);
