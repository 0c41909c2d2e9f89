// A dictionary or code table of the loopback exchange, answered by 101009
// in either of the client's two forms: field names with '|'-joined value
// rows, or a typed layout with one raw row image a record.
#pragma once

#include <string>
#include <vector>

#include "sim/SimCodec.h"

namespace sim
{
class DictTable
{
public:
    struct Field
    {
        std::string name;
        char type = 'C'; // C text, I integer, R real, D date and time
        int width = 0;
        int decimals = 0;
        size_t size = 0; // bytes in the row image
    };

    // Reads a table file: a "layout" line (name[C32],code[N9],...), a "sort"
    // line naming the sort field, then one tab-separated row a line in layout
    // order. Combined key fields (FLDMBM, YYBKHQZ) left empty are made here.
    bool Load(const std::string& path, std::string& error);
    bool Define(const std::string& layout, const std::string& sortField, std::string& error);
    void AddRow(std::vector<std::string> values);

    const std::string& Layout() const { return m_layout; }
    int SortIndex() const { return m_sortIndex; }
    int FieldIndex(const std::string& name) const;
    const std::vector<Field>& Fields() const { return m_fields; }
    const std::vector<std::vector<std::string>>& Rows() const { return m_rows; }
    size_t RowSize() const { return m_rowSize; }

    // The rows whose field `filterField` holds `filterValue` (all rows when
    // the field is empty); false when the table has no such field.
    bool Select(const std::string& filterField, const std::string& filterValue,
                std::vector<size_t>& rows) const;
    // The row's values joined with '|'.
    std::string JoinedRow(size_t row) const;
    // The row as a fixed-width image: texts zero-filled to width + 1 bytes,
    // integers 4 and reals 8 bytes little-endian, dates 6 bytes.
    std::string RowImage(size_t row) const;

private:
    void MakeCombinedKeys(std::vector<std::string>& values) const;

    std::string m_layout;
    std::vector<Field> m_fields;
    int m_sortIndex = -1;
    size_t m_rowSize = 0;
    std::vector<std::vector<std::string>> m_rows;
};
} // namespace sim
