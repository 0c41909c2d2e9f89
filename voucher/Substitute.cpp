/*
 * Finds names in report text and replaces them in place, then hands back a copy of the result. The
 * public functions differ only in the pattern they build; one shared loop searches, checks the
 * characters on both sides and moves on past what it inserted. Lengths and positions are counted
 * in bytes, so a double-byte character takes two. Date codes go through plain replacement without
 * the word check.
 */
#include "voucher/Substitute.h"

#include <cstring>

#include "voucher/ReportDoc.h"

namespace
{
bool IsWordByte(BYTE c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Whether the character ending right before pos is a word character. The
// byte before pos may be the trail byte of a double-byte character, which
// is no letter whatever its value.
bool WordBefore(const CString& text, int pos)
{
    if (pos <= 0)
        return false;
    // Whether a byte is a lead or a trail byte can only be told by walking from the start of the
    // text, so each call costs time in proportion to pos.
    int i = 0, last = 0;
    while (i < pos)
    {
        last = i;
        i += (IsDBCSLeadByte((BYTE)text[i]) && i + 1 < text.GetLength()) ? 2 : 1;
    }
    if (i - last == 2)
        return false;
    return IsWordByte((BYTE)text[last]);
}

bool WordAt(const CString& text, int pos)
{
    // The end of the text counts as a boundary.
    return pos < text.GetLength() && IsWordByte((BYTE)text[pos]);
}

CString Replace(CString& text, const CString& pattern, const char* value)
{
    if (pattern.IsEmpty())
        return text;
    const int valueLength = (int)strlen(value ? value : "");
    int from = 0;
    for (;;)
    {
        int at = text.Find(pattern, from);
        if (at < 0)
            break;
        int end = at + pattern.GetLength();
        // The check looks outside the whole pattern. With pattern "no", "note" is skipped because
        // 't' follows; with "%no%", "5%no%" is skipped because '5' stands before the sign.
        if (WordBefore(text, at) || WordAt(text, end))
        {
            from = end;
            continue;
        }
        text.Delete(at, pattern.GetLength());
        text.Insert(at, value ? value : "");
        // Searching on behind the value keeps a value that contains its own name, such as "no 7"
        // for "no", from being replaced endlessly.
        from = at + valueLength;
    }
    return text;
}
} // namespace

CString PadValue(const char* value, long length)
{
    CString v(value ? value : "");
    // The sign gives only the side: "12.5" with 6 becomes "  12.5", with -6 "12.5  ". A value as
    // wide or wider is never cut.
    long width = length < 0 ? -length : length;
    if (width <= v.GetLength())
        return v;
    CString pad(' ', (int)(width - v.GetLength()));
    return length > 0 ? pad + v : v + pad;
}

CString SubstitutePercentName(CString& text, const char* name, const char* value)
{
    CString pattern = CString("%") + (name ? name : "") + "%";
    return Replace(text, pattern, value);
}

CString SubstituteWord(CString& text, const char* word, const char* value)
{
    return Replace(text, CString(word ? word : ""), value);
}

CString SubstituteVariable(CString& text, const char* name, const char* value)
{
    SubstitutePercentName(text, name, value);
    return SubstituteWord(text, name, value);
}

CString SubstituteVariables(CString& text, const std::vector<CReportVariable*>& variables)
{
    // The percent pass has to be complete before the bare names. '%' is no word character, so a
    // bare "no" would also match inside "%no%" and leave "%12%" behind.
    for (const CReportVariable* v : variables)
        SubstitutePercentName(text, v->Name, PadValue(v->Value, v->Length));
    for (const CReportVariable* v : variables)
        SubstituteWord(text, v->Name, PadValue(v->Value, v->Length));
    return text;
}

void SubstituteDateCodes(CString& text, const struct tm& local)
{
    char buffer[64];
    strftime(buffer, sizeof buffer, "%Y年%m月%d日", &local);
    // The replacement is case-sensitive, which keeps "&D" and "&d", and likewise "&T" and "&t",
    // apart.
    text.Replace("&D", buffer);
    strftime(buffer, sizeof buffer, "%Y.%m.%d", &local);
    text.Replace("&d", buffer);
    strftime(buffer, sizeof buffer, "%H:%M:%S", &local);
    text.Replace("&T", buffer);
    strftime(buffer, sizeof buffer, "%I:%M:%S %p", &local);
    text.Replace("&t", buffer);
}
