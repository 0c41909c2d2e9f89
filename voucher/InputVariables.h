// The report's list of input variables, read from its XML text: root
// Report, element InputVar, one child per group, one grandchild per
// variable with its notes and values.
#pragma once

#include <vector>

#include "voucher/ReportDoc.h"

// Appends the variables of the text to out; false for a text that is not
// such a document (out is then unchanged).
BOOL ReadInputVariables(const char* xml, std::vector<CInputVariable*>& out);
