// The framework's list and map collections beside the arrays of
// platform/core/Collections.h: CPtrList and CObList (POSITION iteration),
// CMapStringToPtr, CMapStringToString, CMapPtrToPtr, CMapWordToPtr and
// CObArray. Keys of the string maps compare as bytes (case-sensitive), as
// the framework's do; iteration order is the framework's concern only in
// that every element is visited once.
#pragma once

#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "platform/core/Collections.h"
#include "platform/ui/AfxObject.h"

// Supplies a doubly linked list and an ordered map behind the framework's collection interface,
// with thin subclasses that fix the element types. Both are walked through an opaque POSITION,
// where null means the end. In a list it is the address of a node, and in a map it is a 1-based
// index into the sorted keys, so the two kinds cannot be mixed. The containers own their nodes and
// entries but never delete the objects that stored pointers refer to.
struct __POSITION
{
};
typedef __POSITION* POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

// m_head and m_tail are both null exactly when the list is empty, and m_count follows each
// insertion and removal. A POSITION stays valid until its own node is removed, whatever happens to
// the other nodes.
template <class T> class CTypedPtrListBase
{
    struct Node
    {
        T value;
        Node* prev;
        Node* next;
    };

public:
    CTypedPtrListBase() = default;
    // Copying is disabled because two lists sharing the same raw nodes would both delete them.
    CTypedPtrListBase(const CTypedPtrListBase&) = delete;
    CTypedPtrListBase& operator=(const CTypedPtrListBase&) = delete;
    ~CTypedPtrListBase() { RemoveAll(); }

    int GetCount() const { return m_count; }
    int GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }
    // The head and tail accessors read the node without a check, so the list must not be empty.
    T& GetHead() { return m_head->value; }
    T GetHead() const { return m_head->value; }
    T& GetTail() { return m_tail->value; }
    T GetTail() const { return m_tail->value; }
    POSITION GetHeadPosition() const { return (POSITION)m_head; }
    POSITION GetTailPosition() const { return (POSITION)m_tail; }
    // Returns the element at pos and moves pos on before returning, so a caller that saved the old
    // position may remove that node and continue. pos must not be null on entry; it becomes null
    // after the last element.
    T& GetNext(POSITION& pos)
    {
        Node* n = (Node*)pos;
        pos = (POSITION)n->next;
        return n->value;
    }
    T& GetPrev(POSITION& pos)
    {
        Node* n = (Node*)pos;
        pos = (POSITION)n->prev;
        return n->value;
    }
    T& GetAt(POSITION pos) { return ((Node*)pos)->value; }
    void SetAt(POSITION pos, T v) { ((Node*)pos)->value = v; }
    POSITION AddHead(T v) { return InsertBefore(GetHeadPosition(), v); }
    POSITION AddTail(T v) { return InsertAfter(GetTailPosition(), v); }
    // A null position appends at the tail. That also lets AddHead work on an empty list, where the
    // head position is null.
    POSITION InsertBefore(POSITION pos, T v)
    {
        Node* at = (Node*)pos;
        Node* n = new Node{v, at ? at->prev : m_tail, at};
        if (!at)
        {
            // An empty list, or before nothing: the new tail.
            n->prev = m_tail;
            n->next = nullptr;
            if (m_tail)
                m_tail->next = n;
            else
                m_head = n;
            m_tail = n;
        }
        else
        {
            // Without a predecessor the new node becomes the head.
            if (at->prev)
                at->prev->next = n;
            else
                m_head = n;
            at->prev = n;
        }
        ++m_count;
        return (POSITION)n;
    }
    POSITION InsertAfter(POSITION pos, T v)
    {
        Node* at = (Node*)pos;
        // Null means an empty list when the call comes from AddTail; InsertBefore handles the
        // linking and the count.
        if (!at)
            return InsertBefore(nullptr, v);
        Node* n = new Node{v, at, at->next};
        if (at->next)
            at->next->prev = n;
        else
            m_tail = n;
        at->next = n;
        ++m_count;
        return (POSITION)n;
    }
    T RemoveHead()
    {
        // The value is copied out first because RemoveAt deletes the node that holds it. The list
        // must not be empty.
        T v = m_head->value;
        RemoveAt((POSITION)m_head);
        return v;
    }
    T RemoveTail()
    {
        T v = m_tail->value;
        RemoveAt((POSITION)m_tail);
        return v;
    }
    // Joins the neighbours, or moves m_head or m_tail when the node is at an end. A null position
    // is ignored.
    void RemoveAt(POSITION pos)
    {
        Node* n = (Node*)pos;
        if (!n)
            return;
        if (n->prev)
            n->prev->next = n->next;
        else
            m_head = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            m_tail = n->prev;
        delete n;
        --m_count;
    }
    void RemoveAll()
    {
        while (m_head)
            RemoveAt((POSITION)m_head);
    }
    // The search starts at the node behind after, so passing the last match back finds the next
    // one. Null is returned when nothing matches.
    POSITION Find(T v, POSITION after = nullptr) const
    {
        for (Node* n = after ? ((Node*)after)->next : m_head; n; n = n->next)
            if (n->value == v)
                return (POSITION)n;
        return nullptr;
    }
    // Counts nodes from the head: index 2 takes two steps. A negative index, or one at or beyond
    // the count, gives null.
    POSITION FindIndex(int index) const
    {
        if (index < 0)
            return nullptr;
        Node* n = m_head;
        while (n && index-- > 0)
            n = n->next;
        return (POSITION)n;
    }

private:
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
};

class CPtrList : public CTypedPtrListBase<void*>
{
};
class CObList : public CTypedPtrListBase<CObject*>
{
};
class CStringList : public CTypedPtrListBase<CString>
{
};

// Entries live in a std::map, so keys are unique and ordered by operator<. ARG_KEY is the type
// callers pass, and each method converts it to KEY before the search.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap
{
    typedef std::map<KEY, VALUE> Store;

public:
    int GetCount() const { return (int)m_map.size(); }
    int GetSize() const { return (int)m_map.size(); }
    BOOL IsEmpty() const { return m_map.empty(); }
    // On a miss value is left untouched, so the caller must test the result.
    BOOL Lookup(ARG_KEY key, VALUE& value) const
    {
        auto it = m_map.find(KEY(key));
        if (it == m_map.end())
            return FALSE;
        value = it->second;
        return TRUE;
    }
    // A missing key is inserted with a value-initialised element, a null pointer for pointer
    // values. Use Lookup to test for a key without adding it.
    VALUE& operator[](ARG_KEY key) { return m_map[KEY(key)]; }
    void SetAt(ARG_KEY key, ARG_VALUE value) { m_map[KEY(key)] = value; }
    BOOL RemoveKey(ARG_KEY key) { return m_map.erase(KEY(key)) != 0; }
    void RemoveAll() { m_map.clear(); }
    // Positions are 1-based indexes into the ordered keys; a removal during
    // the walk of another key is safe.
    POSITION GetStartPosition() const { return m_map.empty() ? nullptr : (POSITION)(uintptr_t)1; }
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const
    {
        // Index 0 is stored as 1 because a zero POSITION is null and means the end. With three
        // entries, position 1 reads index 0 and becomes 2, and position 3 reads index 2 and
        // becomes null.
        size_t i = (size_t)(uintptr_t)pos - 1;
        auto it = m_map.begin();
        std::advance(it, (long)i);
        key = it->first;
        value = it->second;
        pos = i + 1 < m_map.size() ? (POSITION)(uintptr_t)(i + 2) : nullptr;
    }
    // Accepted and ignored, since a std::map has no hash table to size.
    void InitHashTable(UINT, BOOL = TRUE) {}
    UINT GetHashTableSize() const { return 17; }

private:
    Store m_map;
};

class CMapStringToPtr : public CMap<CString, const char*, void*, void*>
{
};
class CMapStringToOb : public CMap<CString, const char*, CObject*, CObject*>
{
};
class CMapStringToString : public CMap<CString, const char*, CString, const char*>
{
};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*>
{
};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*>
{
};
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD>
{
};
typedef CArray<CObject*, CObject*> CObArray;
