/*
 * Defines the view's defaulted destructor out of line, adding no cleanup.
 */
#include "pages/QuoteTlineView.h"

CQuoteTlineView::~CQuoteTlineView() = default;
