// The chart library's data, shared by its views: the product list, the
// current product, and the daily and intraday bars by product. Calls come
// from the loader and push threads as well as the UI thread; every access
// holds the lock, and a change asks every view to redraw.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/harnbel/KData.h"
#include "platform/ui/Afx.h"

namespace harnbel
{
// Posted to a view when the data changed (any thread).
constexpr UINT kChartChanged = WM_APP + 0x2B0;

struct Product
{
    std::string code, name; // GBK
    long unit = 0;
};

class ChartStore
{
public:
    static ChartStore& Get();
    std::mutex lock;
    std::vector<Product> products, pending;
    std::string current;
    std::map<std::string, std::vector<kdata_t>> daily, intraday;
    std::vector<HWND> views;

    // Asks every view to redraw (call without the lock).
    void Changed();
    void AddView(HWND h);
    void RemoveView(HWND h);
    // The product's name, empty when it is not in the list (lock held).
    std::string NameOf(const std::string& code) const;
};

// The code of a bar (its NUL-terminated field, at most 19 bytes).
std::string CodeOf(const kdata_t& bar);
// A price in the chart's format.
CString Price(double v);
} // namespace harnbel
