// CQuoteTlineView: the quote table panel's time-sharing view, the chart
// library's view with nothing added but its destructor.
#pragma once

#include "platform/harnbel/TlineView.h"

class CQuoteTlineView : public CTlineView
{
public:
    CQuoteTlineView() = default;
    ~CQuoteTlineView() override;
};
