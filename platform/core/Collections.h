// The framework's array collections: CArray and its typed forms. Indexes are
// int; out-of-range access is the caller's fault, as in the framework.
#pragma once

#include <vector>

#include "platform/core/CString.h"

// An int-indexed array over std::vector. ARG_TYPE is how elements are passed in and must convert
// to TYPE. Element access does no range check, and references or GetData pointers can dangle once
// a call adds or removes elements.
template <class TYPE, class ARG_TYPE = const TYPE&> class CArray
{
public:
    int GetSize() const { return (int)m_v.size(); }
    int GetCount() const { return (int)m_v.size(); }
    // -1 for an empty array, so a loop up to and including this bound runs zero times.
    int GetUpperBound() const { return (int)m_v.size() - 1; }
    BOOL IsEmpty() const { return m_v.empty(); }
    // A negative n empties the array, new elements are value-initialised, and the second argument
    // is ignored.
    void SetSize(int n, int = -1) { m_v.resize(n > 0 ? (size_t)n : 0); }
    void RemoveAll() { m_v.clear(); }
    TYPE GetAt(int i) const { return m_v[(size_t)i]; }
    void SetAt(int i, ARG_TYPE v) { m_v[(size_t)i] = v; }
    TYPE& ElementAt(int i) { return m_v[(size_t)i]; }
    const TYPE& operator[](int i) const { return m_v[(size_t)i]; }
    TYPE& operator[](int i) { return m_v[(size_t)i]; }
    TYPE* GetData() { return m_v.data(); }
    const TYPE* GetData() const { return m_v.data(); }
    void SetAtGrow(int i, ARG_TYPE v)
    {
        // Fills the gap with value-initialised elements: index 5 in an array of 2 makes the size
        // 6, with 2 to 4 blank.
        if (i >= GetSize())
            SetSize(i + 1);
        m_v[(size_t)i] = v;
    }
    int Add(ARG_TYPE v)
    {
        m_v.push_back(v);
        return (int)m_v.size() - 1;
    }
    int Append(const CArray& o)
    {
        // The old size is the index of the first appended element.
        int at = GetSize();
        m_v.insert(m_v.end(), o.m_v.begin(), o.m_v.end());
        return at;
    }
    void Copy(const CArray& o) { m_v = o.m_v; }
    void InsertAt(int i, ARG_TYPE v, int count = 1)
    {
        if (i > GetSize())
            SetSize(i);
        m_v.insert(m_v.begin() + i, (size_t)count, v);
    }
    void RemoveAt(int i, int count = 1)
    {
        if (i < 0 || count <= 0 || i >= GetSize())
            return;
        // Clamps the range to the end: RemoveAt(3, 10) on 5 elements removes the last two.
        int end = std::min(i + count, GetSize());
        m_v.erase(m_v.begin() + i, m_v.begin() + end);
    }
    void FreeExtra() { m_v.shrink_to_fit(); }

protected:
    std::vector<TYPE> m_v;
};

class CStringArray : public CArray<CString, const char*>
{
public:
    // These overloads hide the base Add, so both go through it explicitly.
    int Add(const char* s) { return CArray::Add(s); }
    int Add(const CString& s) { return CArray::Add((const char*)s); }
};
// Removing elements drops only the pointers; what they point to is not freed.
typedef CArray<void*, void*> CPtrArray;
typedef CArray<DWORD, DWORD> CDWordArray;
typedef CArray<UINT, UINT> CUIntArray;
typedef CArray<BYTE, BYTE> CByteArray;
typedef CArray<WORD, WORD> CWordArray;
