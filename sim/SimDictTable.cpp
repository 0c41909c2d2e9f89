/*
 * Parses a typed column layout and the text rows under it, then serves the rows filtered, joined
 * or as binary images. Define turns the layout into fields with byte sizes and must succeed before
 * rows are added, because AddRow shapes each row to the field list. Load drives both from one
 * file. Values stay text in memory, and only RowImage converts them by type. Row numbers from
 * Select index the stored rows and are what JoinedRow and RowImage expect.
 */
#include "sim/SimDictTable.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "sim/SimTable.h"

namespace sim
{
// Rebuilds the field list from nothing, so a failure partway leaves the fields read so far, while
// the stored layout text and sort index change only on success. Empty items, as after a trailing
// comma, are skipped.
bool DictTable::Define(const std::string& layout, const std::string& sortField,
                       std::string& error)
{
    m_fields.clear();
    m_rowSize = 0;
    for (const std::string& item : Split(layout, ','))
    {
        if (item.empty())
            continue;
        // An item needs a name before the bracket and at least one character after it.
        size_t open = item.find('[');
        if (open == std::string::npos || open == 0 || open + 1 >= item.size())
        {
            error = "layout item without a type: " + item;
            return false;
        }
        Field f;
        f.name = item.substr(0, open);
        char t = (char)toupper((unsigned char)item[open + 1]);
        // atoi stops at the first character that is no digit, so "price[N9.2]" gives width 9 here
        // and 2 decimals below. A missing number counts as 0.
        f.width = atoi(item.c_str() + open + 2);
        size_t dot = item.find('.', open);
        f.decimals = dot == std::string::npos ? 0 : atoi(item.c_str() + dot + 1);
        switch (t)
        {
        // The extra byte leaves room for a closing zero after a text of full width.
        case 'C': f.type = 'C'; f.size = (size_t)f.width + 1; break;
        case 'N':
        case 'I': f.type = 'I'; f.size = 4; break;
        case 'R':
        case 'F': f.type = 'R'; f.size = 8; break;
        case 'D': f.type = 'D'; f.size = 6; break;
        default: error = "layout item of an unknown type: " + item; return false;
        }
        m_rowSize += f.size;
        m_fields.push_back(f);
    }
    if (m_fields.empty())
    {
        error = "empty layout";
        return false;
    }
    m_layout = layout;
    // An absent or unknown sort field is no error; the index is then -1.
    m_sortIndex = FieldIndex(sortField);
    return true;
}

int DictTable::FieldIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == name)
            return (int)i;
    return -1;
}

// Fills a combined key only if it is empty and the table has all its parts. With FLDM "X" and BM
// "1001" the key is "X", sixteen zeros and "1001"; a code of 20 or more characters is kept whole.
void DictTable::MakeCombinedKeys(std::vector<std::string>& v) const
{
    // The category followed by the code right-aligned in 20 characters
    // padded with '0'; the branch followed by the group.
    int key = FieldIndex("FLDMBM"), fldm = FieldIndex("FLDM"), bm = FieldIndex("BM");
    if (key >= 0 && fldm >= 0 && bm >= 0 && v[(size_t)key].empty())
    {
        std::string code = v[(size_t)bm];
        if (code.size() < 20)
            code.insert(0, 20 - code.size(), '0');
        v[(size_t)key] = v[(size_t)fldm] + code;
    }
    key = FieldIndex("YYBKHQZ");
    int yyb = FieldIndex("YYB"), khqz = FieldIndex("KHQZ");
    if (key >= 0 && yyb >= 0 && khqz >= 0 && v[(size_t)key].empty())
        v[(size_t)key] = v[(size_t)yyb] + v[(size_t)khqz];
}

void DictTable::AddRow(std::vector<std::string> values)
{
    // Short rows are padded with empty values first, because MakeCombinedKeys indexes by field
    // position.
    values.resize(m_fields.size());
    MakeCombinedKeys(values);
    m_rows.push_back(std::move(values));
}

// The "layout" and "sort" lines may come in either order, but before the data: the first other
// line fixes the definition. Old rows are dropped once the file opens, so a later failure leaves a
// partly loaded table.
bool DictTable::Load(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": cannot be read";
        return false;
    }
    std::string line, layout, sort;
    int lineNo = 0;
    bool defined = false;
    m_rows.clear();
    while (std::getline(in, line))
    {
        ++lineNo;
        // Binary mode keeps the carriage return of a CRLF line, which would otherwise end up in
        // the last value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells = Split(line, '\t');
        if (!defined)
        {
            if (cells[0] == "layout" && cells.size() == 2)
            {
                layout = cells[1];
                continue;
            }
            if (cells[0] == "sort" && cells.size() == 2)
            {
                sort = cells[1];
                continue;
            }
            if (!Define(layout, sort, error))
            {
                error = path + ": " + error;
                return false;
            }
            defined = true;
        }
        if (cells.size() > m_fields.size())
        {
            error = path + ":" + std::to_string(lineNo) + ": more values than fields";
            return false;
        }
        AddRow(cells);
    }
    // A file with a layout but no rows still has to be defined, and gives a valid empty table.
    if (!defined && !Define(layout, sort, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool DictTable::Select(const std::string& filterField, const std::string& filterValue,
                       std::vector<size_t>& rows) const
{
    rows.clear();
    // -1 stands for no filter. A filter compares whole strings, and finding nothing still returns
    // true with an empty list.
    int f = -1;
    if (!filterField.empty())
    {
        f = FieldIndex(filterField);
        if (f < 0)
            return false;
    }
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (f < 0 || m_rows[i][(size_t)f] == filterValue)
            rows.push_back(i);
    return true;
}

std::string DictTable::JoinedRow(size_t row) const
{
    std::string out;
    for (size_t i = 0; i < m_fields.size(); ++i)
    {
        if (i)
            out += '|';
        out += m_rows[row][i];
    }
    return out;
}

// Each case must append exactly the size Define gave the field, or the following fields shift and
// the image no longer matches RowSize.
std::string DictTable::RowImage(size_t row) const
{
    std::string image;
    image.reserve(m_rowSize);
    for (size_t i = 0; i < m_fields.size(); ++i)
    {
        const Field& f = m_fields[i];
        const std::string& v = m_rows[row][i];
        switch (f.type)
        {
        case 'C':
        {
            // The text is cut by bytes and then zero-filled: width 4 turns "ABCDEF" into "ABCD"
            // and one zero.
            std::string cell = v.substr(0, (size_t)f.width);
            cell.resize(f.size, '\0');
            image += cell;
            break;
        }
        case 'I':
        {
            // Text without a number gives 0. The shifts fix the byte order whatever the host's is:
            // 258 becomes 02 01 00 00.
            uint32_t n = (uint32_t)(int32_t)strtol(v.c_str(), nullptr, 10);
            for (int b = 0; b < 4; ++b)
                image += char((n >> (8 * b)) & 0xff);
            break;
        }
        case 'R':
        {
            double d = strtod(v.c_str(), nullptr);
            uint64_t bits;
            memcpy(&bits, &d, sizeof bits);
            for (int b = 0; b < 8; ++b)
                image += char((bits >> (8 * b)) & 0xff);
            break;
        }
        case 'D':
        {
            // "YYYY-MM-DD hh:mm:ss" as year-1900, month, day, hour, minute, second.
            int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
            // Parts that are missing keep their 0, so "2024-03-05" gives 124, 3, 5, 0, 0, 0 and an
            // empty value six zeros.
            sscanf(v.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
            int parts[6] = {y ? y - 1900 : 0, mo, d, h, mi, s};
            for (int p : parts)
                image += char(p & 0xff);
            break;
        }
        }
    }
    return image;
}
} // namespace sim
