// Order, attribute and font texts of a grid's persisted layout.
#include "controls/GridLayout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records/Configure.h"
#include "records/FlexItem.h"

namespace
{
// Decimal prefix of at most 10 digits, so a hostile text never overflows;
// 0 when there is none.
long long BoundedNumber(const char* s, size_t len)
{
    // The scan is bounded by len, not by a terminator, because callers pass items that lie inside
    // a longer list.
    size_t i = 0;
    while (i < len && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool neg = false;
    if (i < len && (s[i] == '-' || s[i] == '+'))
        neg = s[i++] == '-';
    long long v = 0;
    size_t digits = 0;
    // Ten digits reach at most 9999999999, which fits a long long. Further digits are ignored, so
    // "12345678901" gives 1234567890, and leading zeros count towards the ten.
    for (; i < len && s[i] >= '0' && s[i] <= '9' && digits < 10; ++i, ++digits)
        v = v * 10 + (s[i] - '0');
    return neg ? -v : v;
}
} // namespace

BOOL IsGridIdentityListed(const char* list, UINT identity)
{
    // Identity 0 is never listed, so it cannot be matched by an empty or non-numeric item, which
    // also reads as 0.
    if (!list || !*list || identity == 0)
        return FALSE;
    const char* p = list;
    while (*p)
    {
        const char* e = strchr(p, ',');
        size_t len = e ? (size_t)(e - p) : strlen(p);
        long long v = BoundedNumber(p, len);
        if (v > 0 && (UINT)v == identity)
            return TRUE;
        if (!e)
            break;
        p = e + 1;
    }
    return FALSE;
}

// Reads items of the form id:width, so "3:80,5" gives the field of identity 3 with width 80 and
// that of identity 5 with width 0. It is all or nothing: one item that names no usable field
// empties columns and returns FALSE.
BOOL ParseGridOrder(CFixRecord* record, const char* order, int fieldCount, const char* disabled,
                    std::vector<tagGRIDCOLUMN>& columns, UINT flags)
{
    columns.clear();
    bool byIndex = (flags & GRIDORDER_FIELDINDEXES) != 0;
    // The record is needed only to look up identities; with field indexes it may be NULL.
    if ((!record && !byIndex) || !order || !*order)
        return FALSE;
    const char* p = order;
    while (*p)
    {
        const char* e = strchr(p, ',');
        size_t len = e ? (size_t)(e - p) : strlen(p);
        // Without this flag empty items are passed over, so "3:80,,5:60" gives two columns; with
        // it the list ends after the first.
        if (len == 0 && (flags & GRIDORDER_STOPATEMPTY))
            break;
        if (len > 0)
        {
            // An item holds at most 127 characters; the rest of a longer one is not read.
            size_t item = len > 127 ? 127 : len;
            const char* colon = (const char*)memchr(p, ':', item);
            size_t idLen = colon ? (size_t)(colon - p) : item;
            long long id = BoundedNumber(p, idLen);
            int field;
            if (byIndex)
            {
                // An item without digits reads as 0, which is a valid field index, so a digit must
                // be seen. Identities need no such test because 0 is refused for them.
                bool digit = false;
                for (size_t k = 0; k < idLen && !digit; ++k)
                    digit = p[k] >= '0' && p[k] <= '9';
                field = (digit && id >= 0 && id < fieldCount) ? (int)id : -1;
            }
            else
                field = (id > 0 && id <= 0xFFFFFFFFll) ? record->FindIndex((UINT)id) : -1;
            if (field < 0 || field >= fieldCount)
            {
                columns.clear();
                return FALSE;
            }
            // Disabled items are dropped only after they were resolved, so an unknown one still
            // rejects the whole order. With field indexes the disabled list is compared with the
            // index.
            if (!IsGridIdentityListed(disabled, (UINT)id))
            {
                int width = 0;
                if (colon)
                {
                    // For "5:120" item is 5 and idLen 1, which leaves the 3 characters after the
                    // colon.
                    long long w = BoundedNumber(colon + 1, item - idLen - 1);
                    // A missing, zero, negative or larger width leaves 0 and does not reject the
                    // item.
                    if (w > 0 && w <= 32767)
                        width = (int)w;
                }
                columns.push_back({field, width});
            }
        }
        if (!e)
            break;
        p = e + 1;
    }
    // An order whose items are all empty or disabled also counts as failed.
    return columns.empty() ? FALSE : TRUE;
}

// Writes the form ParseGridOrder reads, so both calls need the same choice of indexes or
// identities. Identity 5 at width 80 and 7 at 60 give "5:80,7:60,"; GRIDORDER_NOTRAILING drops
// only the final comma.
CString FormatGridOrder(CFixRecord* record, const std::vector<tagGRIDCOLUMN>& columns, UINT flags)
{
    CString text;
    bool byIndex = (flags & GRIDORDER_FIELDINDEXES) != 0;
    if (!record && !byIndex)
        return text;
    // Two full-length ints, the colon, the comma and the terminator take 25 bytes at most.
    char item[32];
    for (size_t i = 0; i < columns.size(); ++i)
    {
        const tagGRIDCOLUMN& c = columns[i];
        int id = byIndex ? c.nField : (int)record->GetIndexID(c.nField);
        bool comma = !(flags & GRIDORDER_NOTRAILING) || i + 1 < columns.size();
        snprintf(item, sizeof item, comma ? "%d:%d," : "%d:%d", id, c.nWidth);
        text += item;
    }
    return text;
}

// Changes only what the text names: a key that is absent, empty or out of range leaves the value
// already in look, so callers fill in defaults first.
void ApplyGridAttribute(const char* text, tagGRIDLOOK& look, int minRowSpace)
{
    if (!text)
        return;
    char buf[32];
    // Returns false without touching out when the key has no value, so the range tests after &&
    // never see a stale v. A value that is not a number reads as 0.
    auto value = [&](const char* key, LONG& out)
    {
        GetFlexItem(text, key, buf, sizeof buf);
        if (!buf[0])
            return false;
        out = (LONG)atol(buf);
        return true;
    };
    LONG v;
    if (value("gridline", v))
        look.dwStyle = v ? (look.dwStyle | 0x0002) : (look.dwStyle & ~0x0002u);
    if (value("indicator", v))
        look.dwStyle = v ? (look.dwStyle | 0x0004) : (look.dwStyle & ~0x0004u);
    struct
    {
        const char* key;
        DWORD* colour;
    } colours[] = {{"gridcolor", &look.crGrid},
                   {"headerbkcolor", &look.crHeaderBk},
                   {"headertextcolor", &look.crHeaderText},
                   {"headergridcolor", &look.crHeaderGrid},
                   {"selectedbkcolor", &look.crSelectedBk},
                   {"selectedtextcolor", &look.crSelectedText}};
    // Negative numbers are skipped, so the text cannot set 0xFFFFFFFF, the value
    // FormatGridAttribute takes as no colour.
    for (auto& c : colours)
        if (value(c.key, v) && v >= 0)
            *c.colour = (DWORD)v;
    if (value("bkcolor", v) && v >= 0)
        look.crBk = v;
    if (value("textcolor", v) && v >= 0)
        look.crText = v;
    if (value("rowspace", v) && v >= minRowSpace && v <= 255)
        look.nRowSpace = v;
    if (value("rowheight", v) && v >= 1 && v <= 255)
        look.nRowHeight = v;
}

CString FormatGridAttribute(const tagGRIDLOOK& look)
{
    CString text;
    char item[48];
    auto add = [&](const char* key, long long v)
    {
        snprintf(item, sizeof item, "%s=%d|", key, (int)v);
        text += item;
    };
    // Both switches are written even when off, because ApplyGridAttribute keeps the current bit
    // when a key is missing.
    add("indicator", (look.dwStyle & 0x0004) ? 1 : 0);
    add("gridline", (look.dwStyle & 0x0002) ? 1 : 0);
    if (look.nRowSpace > 0)
        add("rowspace", look.nRowSpace);
    const std::pair<const char*, DWORD> colours[] = {{"gridcolor", look.crGrid},
                                                     {"headerbkcolor", look.crHeaderBk},
                                                     {"headertextcolor", look.crHeaderText},
                                                     {"headergridcolor", look.crHeaderGrid},
                                                     {"selectedbkcolor", look.crSelectedBk},
                                                     {"selectedtextcolor", look.crSelectedText}};
    // Colours without a value are left out, so reading the text back keeps the reader's own
    // defaults for them.
    for (const auto& c : colours)
        if (c.second != 0xFFFFFFFFu)
            add(c.first, (int)c.second);
    // These two are signed, so a negative value takes the place of 0xFFFFFFFF as the mark for not
    // set.
    if (look.crBk >= 0)
        add("bkcolor", look.crBk);
    if (look.crText >= 0)
        add("textcolor", look.crText);
    return text;
}

BOOL ReadGridFont(const char* profile, LOGFONT* font, BOOL defaultCharset)
{
    if (!profile || !*profile || !font)
        return FALSE;
    static_assert(sizeof(LOGFONT) == 60, "LISTFONT is stored as the 60-byte LOGFONT");
    LOGFONT lf;
    // The structure is read into a local copy, so the caller's font stays unchanged when reading
    // fails.
    memset(&lf, 0, sizeof lf);
    if (!ReadPrivateConfigureStruct("LISTFONT", profile, &lf, sizeof lf))
        return FALSE;
    // The stored bytes may fill the whole name array, so the last one is forced to zero to end the
    // string.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    // A stored character set of 0 is ANSI_CHARSET; with defaultCharset it is replaced, while other
    // values are kept.
    if (defaultCharset && lf.lfCharSet == 0)
        lf.lfCharSet = DEFAULT_CHARSET;
    *font = lf;
    return TRUE;
}

BOOL WriteGridFont(const char* profile, const LOGFONT* font)
{
    if (!profile || !*profile || !font)
        return FALSE;
    return WritePrivateConfigureStruct("LISTFONT", profile, font, sizeof *font);
}
