// CQuoteKlineView: the quote table panel's K-line view, the chart library's
// view with nothing added but its destructor.
#pragma once

#include "platform/harnbel/KlineView.h"

class CQuoteKlineView : public CKlineView
{
public:
    CQuoteKlineView() = default;
    ~CQuoteKlineView() override;
};
