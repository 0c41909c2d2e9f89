// Cuts a text into numbered items (from 1), either at any of a set of
// delimiter characters or between an opening and a closing character, and
// hands the items out as text, integer or real.
#pragma once

#include <vector>

#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

class CTextItem
{
public:
    CTextItem() = default;
    explicit CTextItem(const char* text) : m_strText(text ? text : "") {}
    virtual ~CTextItem() = default;

    virtual int GetInt() const;
    virtual LONG GetLong() const;
    virtual double GetDouble() const;
    // Removes blanks at both ends of the stored text and returns it.
    virtual CString& Trim();
    virtual CTextItem& Assign(const CTextItem& other);
    virtual CTextItem& Assign(const CString& text);
    virtual CTextItem& Assign(const char* text);

    CString m_strText;
};

class CTextSplitter
{
public:
    static constexpr int kMaxDelimiters = 9;

    CTextSplitter();
    // Copies the text, keeps at most 9 delimiters and splits at them.
    CTextSplitter(const char* text, const char* delimiters);
    // Copies the text and splits between the open and close characters.
    CTextSplitter(const char* text, char open, char close);
    virtual ~CTextSplitter();
    CTextSplitter(const CTextSplitter&) = delete;
    CTextSplitter& operator=(const CTextSplitter&) = delete;

    virtual BOOL IsDelimiter(char ch) const;
    // Reads at most 2048 bytes of the file as the text (up to a zero byte).
    // 0 when a text is already held, the file cannot be opened or is empty.
    virtual BOOL LoadFromFile(const char* path);
    // Set the text and split; only while no text is held (else 0).
    virtual BOOL SetTextSplitPairs(const char* text, char open, char close);
    virtual BOOL SetTextSplit(const char* text, const char* delimiters);
    // n delimiters give n + 1 items, empty ones included. 0 without a text.
    virtual BOOL Split();
    // The items between each open character and the next close character.
    virtual BOOL SplitPairs(char open, char close);
    // Frees the text and the items; delimiters back to ",".
    virtual void Reset();
    virtual BOOL LoadAndSplit(const char* path, const char* delimiters);
    virtual int GetCount() const { return m_nCount; }
    virtual const char* GetDelimiters() const { return m_szDelimiters; }
    // Keeps at most 9 characters; the items are not split again.
    virtual void SetDelimiters(const char* delimiters);
    // A copy of item index (from 1), untrimmed; an empty item when out of
    // range.
    virtual CTextItem GetItem(int index) const;
    // Item index trimmed at both ends; 1, or 0 (output unchanged) when the
    // index is out of range.
    virtual BOOL GetLong(int index, LONG* out);
    virtual BOOL GetInt(int index, int* out);
    virtual BOOL GetDouble(int index, double* out);
    // Copies the trimmed text with its zero into buffer (bufferSize bytes,
    // cut to fit); 0 when out of range or without a buffer.
    virtual BOOL GetText(int index, char* buffer, int bufferSize);
    // The trimmed text; out of range empties the string and gives 0.
    virtual BOOL GetText(int index, CString& out);

private:
    void FreeItems();
    CTextItem* ItemAt(int index) const;

    int m_nCount = 0;
    char m_szDelimiters[kMaxDelimiters + 1] = {};
    std::vector<CTextItem*> m_items;
    char* m_pszText = nullptr;
};
