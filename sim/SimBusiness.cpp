/*
 * Checks which customer a request acts for, reads its number fields, and cuts and packs the rows
 * of an answer. The checks put their refusal into the reply themselves, so a caller only has to
 * stop when one fails. A long list passes through SendPage, which picks the rows and numbers them,
 * and then SendLong, which adds them to the reply and chooses its form.
 */
#include "sim/SimBusiness.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "sim/SimPassword.h"

namespace sim
{
SimExchange::Customer* Authorize(Session& s, const Request& r, SimExchange& ex, Reply& reply)
{
    const std::string number = r.items.Get(605);
    if (number.empty())
    {
        reply.Error(-1, "客户号不能为空");
        return nullptr;
    }
    SimExchange::Customer* c = ex.FindCustomer(number);
    if (!c)
    {
        reply.Error(-1, "客户号不存在");
        return nullptr;
    }
    // The mere presence of the item decides, so an empty password is checked and refused like a
    // wrong one. A failed password does not fall back on an existing login.
    if (const std::string* password = r.items.Find(598))
    {
        if (!PasswordMatches(*password, r.items.GetLong(781, 0), c->password))
        {
            reply.Error(-2, "交易密码错误");
            return nullptr;
        }
        return c;
    }
    if (!s.HasCustomer(number, StationOf(r)))
    {
        reply.Error(-3, "客户未登录");
        return nullptr;
    }
    return c;
}

std::string StationOf(const Request& r)
{
    std::vector<std::string> fields = Split(r.items.Get(8), '|');
    // For "a|b|c|d" this is "d"; with three fields or fewer the station is empty.
    return fields.size() > 3 ? fields[3] : std::string();
}

bool ReadNumber(const Request& r, int tag, double& value, const char* what, Reply& reply)
{
    const std::string* v = r.items.Find(tag);
    if (!v || v->empty())
        return true;
    char* end = nullptr;
    double d = strtod(v->c_str(), &end);
    // Refuses text without a number, text left over as in "12x", and values that are not finite:
    // "1e999" overflows to infinity and "nan" parses without an error.
    if (end == v->c_str() || *end != '\0' || !std::isfinite(d))
    {
        reply.Error(-1, std::string(what) + "格式错误");
        return false;
    }
    value = d;
    return true;
}

bool ReadInteger(const Request& r, int tag, long long& value, const char* what, Reply& reply)
{
    const std::string* v = r.items.Find(tag);
    if (!v || v->empty())
        return true;
    long long n = 0;
    auto res = std::from_chars(v->data(), v->data() + v->size(), n);
    // Stricter than ReadNumber: from_chars takes no leading blank or plus sign, "12.5" stops at
    // the point, and a value too large for long long sets the error code.
    if (res.ec != std::errc() || res.ptr != v->data() + v->size())
    {
        reply.Error(-1, std::string(what) + "格式错误");
        return false;
    }
    value = n;
    return true;
}

std::string LastValue(const Request& r, int tag)
{
    std::string value;
    // Runs to the end without a break, so a later item replaces an earlier one.
    for (auto& [t, v] : r.items.list())
        if (t == tag)
            value = v;
    return value;
}

void SendPage(const Request& r, std::vector<Items> rows, Reply& reply)
{
    long long start = 0;
    const std::string position = r.items.Get(763);
    if (!position.empty())
    {
        auto res = std::from_chars(position.data(), position.data() + position.size(), start);
        if (res.ec != std::errc() || res.ptr != position.data() + position.size() || start < 0)
        {
            reply.Error(-1, "分页位置错误");
            return;
        }
    }
    long long size = r.items.GetLong(9110, 200);
    if (size <= 0)
        size = 200;
    if (size > 1000)
        size = 1000;
    std::vector<Items> page;
    // A start past the end gives an empty page. The row count is tested first, so start + size is
    // not computed for a huge start.
    for (long long i = start; i < (long long)rows.size() && i < start + size; ++i)
    {
        Items row = rows[(size_t)i];
        // With start 200 and size 200 the rows carry 201 to 400; sending back the last one's 400
        // continues with the next row.
        row.Add(763, i + 1);
        page.push_back(std::move(row));
    }
    SendLong(std::move(page), reply);
}

void SendLong(std::vector<Items> rows, Reply& reply)
{
    size_t total = 0;
    bool uniform = true;
    for (auto& row : rows)
    {
        total += kHeaderSize + row.Body().size();
        // Uniform means the same tags in the same order as in the first row.
        if (row.list().size() != rows[0].list().size())
            uniform = false;
        else
            for (size_t i = 0; i < row.list().size() && uniform; ++i)
                uniform = row.list()[i].first == rows[0].list()[i].first;
    }
    for (auto& row : rows)
        reply.Row(row);
    if (rows.size() < 8)
        return;
    // The client inflates a compressed answer into 32768 bytes.
    if (total <= 32000)
        reply.Compress(4000);
    else if (uniform)
        reply.Compact();
}

void RegisterExchangeFunctions(SimServer& server, SimExchange& ex)
{
    RegisterLoginFunctions(server, ex);
    RegisterOrderFunctions(server, ex);
    RegisterQueryFunctions(server, ex);
    RegisterMarketFunctions(server, ex);
    RegisterAccountFunctions(server, ex);
}
} // namespace sim
