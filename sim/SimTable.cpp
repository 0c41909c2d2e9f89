/*
 * Parses tab-separated text into rows and reads typed values back out of them. Load takes the
 * first line that is neither empty nor a comment as the header, and the column names then decide
 * whether a cell is stored by tag or by name. Values stay text until a getter converts them, so a
 * malformed number does not fail the load.
 */
#include "sim/SimTable.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace sim
{
// The pieces outnumber the separators by one: "a,,b" at ',' gives "a", "" and "b", and an empty
// text gives one empty piece.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;)
    {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos)
        {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string FormatNumber(double value, int decimals)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

std::string Row::Get(int tag, std::string_view fallback) const
{
    auto it = tags.find(tag);
    return it == tags.end() ? std::string(fallback) : it->second;
}

long long Row::GetLong(int tag, long long fallback) const
{
    auto it = tags.find(tag);
    if (it == tags.end() || it->second.empty())
        return fallback;
    long long n = fallback;
    // On failure from_chars leaves n alone, so "abc" or an overflowing value yields the fallback,
    // while "12x" yields 12.
    std::from_chars(it->second.data(), it->second.data() + it->second.size(), n);
    return n;
}

double Row::GetDouble(int tag, double fallback) const
{
    auto it = tags.find(tag);
    if (it == tags.end() || it->second.empty())
        return fallback;
    // Unlike GetLong, text that is no number gives 0 here, not the fallback.
    return strtod(it->second.c_str(), nullptr);
}

std::string Row::Named(const std::string& name) const
{
    auto it = named.find(name);
    return it == named.end() ? std::string() : it->second;
}

Items Row::ToItems() const
{
    Items items;
    items.Add(507, 1);
    // Tags come out in ascending order; a 507 column is skipped so that the leading 507 stays the
    // only one.
    for (auto& [tag, value] : tags)
        if (tag != 507)
            items.Add(tag, value);
    return items;
}

bool Table::Load(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": cannot be read";
        return false;
    }
    // Cleared only once the file is open, so an unreadable path leaves the earlier table in place.
    m_columns.clear();
    m_rows.clear();
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line))
    {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells = Split(line, '\t');
        if (m_columns.empty())
        {
            for (auto& c : cells)
                if (c.empty())
                {
                    error = path + ":" + std::to_string(lineNo) + ": empty column name";
                    return false;
                }
            m_columns = cells;
            continue;
        }
        // A shorter line is accepted: its missing columns get no entry, so getters return their
        // fallback.
        if (cells.size() > m_columns.size())
        {
            error = path + ":" + std::to_string(lineNo) + ": more values than columns";
            return false;
        }
        Row row;
        for (size_t i = 0; i < cells.size(); ++i)
        {
            const std::string& c = m_columns[i];
            int tag = 0;
            auto r = std::from_chars(c.data(), c.data() + c.size(), tag);
            // The whole name must parse: "35" is a tag, while "35x", "0" and "-1" are named
            // columns.
            if (r.ec == std::errc() && r.ptr == c.data() + c.size() && tag > 0)
                row.tags[tag] = cells[i];
            else
                row.named[c] = cells[i];
        }
        m_rows.push_back(std::move(row));
    }
    if (m_columns.empty())
    {
        error = path + ": no header line";
        return false;
    }
    return true;
}
} // namespace sim
