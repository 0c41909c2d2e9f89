// The chart library's shared data.
#include "platform/harnbel/ChartStore.h"

#include <algorithm>
#include <cstring>

namespace harnbel
{
// A single store, built on first use, links the code that supplies products and bars to the
// windows that draw them. Data is altered under the lock, which is released before Changed().
ChartStore& ChartStore::Get()
{
    static ChartStore* s = new ChartStore; // views may outlive static teardown
    return *s;
}

void ChartStore::Changed()
{
    // Posting from a copy leaves the mutex free, so AddView and RemoveView need not wait for it.
    std::vector<HWND> copy;
    {
        std::lock_guard<std::mutex> g(lock);
        copy = views;
    }
    for (HWND h : copy)
        ::PostMessage(h, kChartChanged, 0, 0);
}

void ChartStore::AddView(HWND h)
{
    std::lock_guard<std::mutex> g(lock);
    views.push_back(h);
}

void ChartStore::RemoveView(HWND h)
{
    std::lock_guard<std::mutex> g(lock);
    views.erase(std::remove(views.begin(), views.end(), h), views.end());
}

std::string ChartStore::NameOf(const std::string& code) const
{
    for (const Product& p : products)
        if (p.code == code)
            return p.name;
    return std::string();
}

std::string CodeOf(const kdata_t& bar)
{
    // A field with no NUL gives its first 19 bytes.
    size_t n = strnlen(bar.szCode, sizeof bar.szCode - 1);
    return std::string(bar.szCode, n);
}

CString Price(double v)
{
    CString s;
    s.Format("%.2f", v);
    return s;
}
} // namespace harnbel
