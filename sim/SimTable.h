// Fixture tables of the loopback exchange: tab-separated text files in GBK
// whose first line names the columns (a protocol tag number, or a word for
// a column the protocol does not carry), '#' lines being comments.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimCodec.h"

namespace sim
{
// One record: the values of its tag columns and of its named columns.
struct Row
{
    std::map<int, std::string> tags;
    std::map<std::string, std::string> named;

    std::string Get(int tag, std::string_view fallback = "") const;
    long long GetLong(int tag, long long fallback = 0) const;
    double GetDouble(int tag, double fallback = 0) const;
    std::string Named(const std::string& name) const;
    Row& Set(int tag, std::string value)
    {
        tags[tag] = std::move(value);
        return *this;
    }
    Row& Set(int tag, long long value) { return Set(tag, std::to_string(value)); }
    // Every tag column as an answer row behind 507 = 1.
    Items ToItems() const;
};

class Table
{
public:
    // Reads a table file. False (with a text naming the file and line) when
    // the file cannot be read, a header column is empty or a line has more
    // values than the header has columns.
    bool Load(const std::string& path, std::string& error);
    const std::vector<std::string>& Columns() const { return m_columns; }
    std::vector<Row>& Rows() { return m_rows; }
    const std::vector<Row>& Rows() const { return m_rows; }

private:
    std::vector<std::string> m_columns;
    std::vector<Row> m_rows;
};

// Splits a text at a separator, keeping empty pieces.
std::vector<std::string> Split(std::string_view text, char separator);
// Formats a money or price value with the given decimals.
std::string FormatNumber(double value, int decimals);
} // namespace sim
