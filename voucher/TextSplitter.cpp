/*
 * Cuts a text into items, either at single delimiter characters or between an opening and a
 * closing character, and reads the items as text or numbers. The splitter owns a copy of the text
 * and the items made from it. A text is accepted only while none is held, so Reset comes before
 * the object is used again. Items are numbered from 1, and the typed getters trim the stored item
 * before reading it.
 */
#include "voucher/TextSplitter.h"

#include <cstdio>
#include <cstring>

#include "platform/core/File.h"
#include "platform/core/NumParse.h"

int CTextItem::GetInt() const
{
    return (int)DecimalAtol(m_strText);
}

LONG CTextItem::GetLong() const
{
    return DecimalAtol(m_strText);
}

double CTextItem::GetDouble() const
{
    return DecimalAtof(m_strText);
}

// Trims the stored text itself, not a copy, and returns a reference to it.
CString& CTextItem::Trim()
{
    m_strText.Trim();
    return m_strText;
}

CTextItem& CTextItem::Assign(const CTextItem& other)
{
    m_strText = other.m_strText;
    return *this;
}

CTextItem& CTextItem::Assign(const CString& text)
{
    m_strText = text;
    return *this;
}

// A null pointer is taken as empty text.
CTextItem& CTextItem::Assign(const char* text)
{
    m_strText = text ? text : "";
    return *this;
}

CTextSplitter::CTextSplitter()
{
    SetDelimiters(",");
}

CTextSplitter::CTextSplitter(const char* text, const char* delimiters)
{
    SetDelimiters(delimiters);
    m_pszText = strdup(text ? text : "");
    Split();
}

CTextSplitter::CTextSplitter(const char* text, char open, char close)
{
    m_pszText = strdup(text ? text : "");
    SplitPairs(open, close);
}

CTextSplitter::~CTextSplitter()
{
    FreeItems();
    free(m_pszText);
}

void CTextSplitter::FreeItems()
{
    for (CTextItem* item : m_items)
        delete item;
    m_items.clear();
    m_nCount = 0;
}

BOOL CTextSplitter::IsDelimiter(char ch) const
{
    // strchr also finds the terminating zero, so a zero character has to be ruled out first.
    return ch && strchr(m_szDelimiters, ch) != nullptr;
}

void CTextSplitter::SetDelimiters(const char* delimiters)
{
    // strncpy writes no terminator when the list is kMaxDelimiters long or longer, so the array is
    // zeroed beforehand. A null list leaves no delimiters, and Split then yields the whole text as
    // one item.
    memset(m_szDelimiters, 0, sizeof m_szDelimiters);
    if (delimiters)
        strncpy(m_szDelimiters, delimiters, kMaxDelimiters);
}

BOOL CTextSplitter::LoadFromFile(const char* path)
{
    // A text already held is never replaced; the call fails instead.
    if (m_pszText || !path)
        return FALSE;
    // Only read: the text of a file is all that is wanted of it.
    FILE* f = fopen(NativePath(path).c_str(), "rb");
    if (!f)
        return FALSE;
    // At most 2048 bytes are read, and the extra byte stays zero to end the string. The rest of a
    // longer file is ignored.
    char buffer[2049] = {};
    size_t got = fread(buffer, 1, 2048, f);
    fclose(f);
    if (got == 0)
        return FALSE;
    m_pszText = strdup(buffer); // up to the first zero byte
    return TRUE;
}

BOOL CTextSplitter::SetTextSplitPairs(const char* text, char open, char close)
{
    if (m_pszText)
        return FALSE;
    m_pszText = strdup(text ? text : "");
    return SplitPairs(open, close);
}

BOOL CTextSplitter::SetTextSplit(const char* text, const char* delimiters)
{
    if (m_pszText)
        return FALSE;
    SetDelimiters(delimiters);
    m_pszText = strdup(text ? text : "");
    return Split();
}

// Gives one item more than there are delimiters: "a,,b," becomes "a", "", "b" and "". An empty
// text gives a single empty item.
BOOL CTextSplitter::Split()
{
    if (!m_pszText)
        return FALSE;
    FreeItems();
    CString current;
    for (const char* p = m_pszText; *p; ++p)
    {
        // A double-byte character is never taken for a delimiter.
        if (IsDBCSLeadByte((BYTE)*p) && p[1])
        {
            current += *p++;
            current += *p;
        }
        else if (IsDelimiter(*p))
        {
            m_items.push_back(new CTextItem(current));
            current.Empty();
        }
        else
            current += *p;
    }
    m_items.push_back(new CTextItem(current));
    m_nCount = (int)m_items.size();
    return TRUE;
}

// An item is made only at a closing character. With '[' and ']', "[a]x[b]y" gives "a" and "b": the
// 'x' is dropped by the next opening character and the 'y' because nothing closes it. A repeated
// opening starts afresh, so "[a[b]" gives just "b".
BOOL CTextSplitter::SplitPairs(char open, char close)
{
    if (!m_pszText)
        return FALSE;
    FreeItems();
    CString current;
    for (const char* p = m_pszText; *p; ++p)
    {
        if (IsDBCSLeadByte((BYTE)*p) && p[1])
        {
            current += *p++;
            current += *p;
        }
        else if (*p == open)
            current.Empty();
        else if (*p == close)
        {
            m_items.push_back(new CTextItem(current));
            current.Empty();
        }
        else
            current += *p;
    }
    m_nCount = (int)m_items.size();
    return TRUE;
}

// Frees text and items and goes back to the comma, after which a new text can be set or loaded.
void CTextSplitter::Reset()
{
    free(m_pszText);
    m_pszText = nullptr;
    FreeItems();
    SetDelimiters(",");
}

BOOL CTextSplitter::LoadAndSplit(const char* path, const char* delimiters)
{
    SetDelimiters(delimiters);
    if (!LoadFromFile(path))
        return FALSE;
    return Split();
}

CTextItem* CTextSplitter::ItemAt(int index) const
{
    // Item numbers run from 1 to m_nCount, and others give null. The pointer belongs to the
    // splitter and dies with the next split or Reset.
    if (index < 1 || index > m_nCount)
        return nullptr;
    return m_items[(size_t)index - 1];
}

CTextItem CTextSplitter::GetItem(int index) const
{
    CTextItem* item = ItemAt(index);
    // Returns a copy, so the caller can keep it after the splitter is gone; a number out of range
    // gives an empty item.
    return item ? *item : CTextItem();
}

namespace
{
// The item trimmed and its value (read by get) in *out; FALSE without the
// item or the place for its value.
template <class T, class Get> BOOL TrimmedValue(CTextItem* item, T* out, Get get)
{
    if (!item || !out)
        return FALSE;
    item->Trim();
    *out = get(*item);
    return TRUE;
}
} // namespace

BOOL CTextSplitter::GetLong(int index, LONG* out)
{
    return TrimmedValue(ItemAt(index), out, [](CTextItem& item) { return item.GetLong(); });
}

BOOL CTextSplitter::GetInt(int index, int* out)
{
    return TrimmedValue(ItemAt(index), out, [](CTextItem& item) { return item.GetInt(); });
}

BOOL CTextSplitter::GetDouble(int index, double* out)
{
    return TrimmedValue(ItemAt(index), out, [](CTextItem& item) { return item.GetDouble(); });
}

// Copies the trimmed item, cut to fit if need be, and always ends it with a zero byte inside
// bufferSize. A cut still returns TRUE.
BOOL CTextSplitter::GetText(int index, char* buffer, int bufferSize)
{
    CTextItem* item = ItemAt(index);
    if (!item || !buffer || bufferSize <= 0)
        return FALSE;
    const CString& text = item->Trim();
    int n = text.GetLength();
    if (n > bufferSize - 1)
    {
        n = bufferSize - 1;
        // Never end the copy on the first byte of a double-byte character.
        int k = 0;
        // With room for 4 bytes and two double-byte characters, n is 3; k goes to 2 and then 4,
        // past n, so n becomes 2 and only the first character is copied.
        while (k < n)
            k += (IsDBCSLeadByte((BYTE)text[k]) && k + 1 < text.GetLength()) ? 2 : 1;
        if (k > n)
            n = k - 2;
    }
    memcpy(buffer, (const char*)text, (size_t)n);
    buffer[n] = 0;
    return TRUE;
}

BOOL CTextSplitter::GetText(int index, CString& out)
{
    CTextItem* item = ItemAt(index);
    if (!item)
    {
        // The output is emptied when the item doesn't exist, so no earlier text stays in it.
        out.Empty();
        return FALSE;
    }
    out = item->Trim();
    return TRUE;
}
