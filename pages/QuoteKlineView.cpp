/*
 * Holds the view's defaulted virtual destructor, defined outside the class.
 */
#include "pages/QuoteKlineView.h"

CQuoteKlineView::~CQuoteKlineView() = default;
