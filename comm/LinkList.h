// An intrusive doubly linked list: the node (CLinkList::Link) is embedded in
// the listed object and knows the list that holds it, so listing and
// unlisting never allocate. The list has no lock: its users hold theirs.
#pragma once

#include <cstddef>

#include "platform/core/WinTypes.h"

namespace OrloComm
{
class CLinkList
{
public:
    class Link
    {
    public:
        Link() = default;
        // Leaves the list that holds the node, if any.
        ~Link()
        {
            Unlink();
            m_next = m_prev = nullptr;
            m_owner = nullptr;
        }
        Link(const Link&) = delete;
        Link& operator=(const Link&) = delete;

        // Removes the node from its list; a node in no list is left alone.
        void Unlink()
        {
            if (m_owner)
                m_owner->Remove(this);
        }
        Link* GetNext() const { return m_next; }
        Link* GetPrev() const { return m_prev; }
        CLinkList* GetOwner() const { return m_owner; }

    private:
        friend class CLinkList;
        Link* m_next = nullptr;
        Link* m_prev = nullptr;
        CLinkList* m_owner = nullptr;
    };

    CLinkList() = default;
    CLinkList(const CLinkList&) = delete;
    CLinkList& operator=(const CLinkList&) = delete;

    // Forgets every node without touching them (their owner stays set).
    void Clear()
    {
        m_head = nullptr;
        m_count = 0;
    }

    // Puts the node at the head. The caller makes sure it is in no list.
    void PushFront(Link* node)
    {
        node->m_owner = this;
        node->m_next = m_head;
        if (m_head)
            m_head->m_prev = node;
        m_head = node;
        ++m_count;
    }

    // Removes and returns the head, or null when the list is empty.
    Link* PopFront()
    {
        Link* node = m_head;
        if (node)
            Remove(node);
        return node;
    }

    // Takes the node out (the caller makes sure this list holds it) and
    // returns the new count; the node's links and owner are cleared.
    LONG Remove(Link* node)
    {
        if (node == m_head)
            m_head = node->m_next;
        if (node->m_prev)
            node->m_prev->m_next = node->m_next;
        if (node->m_next)
            node->m_next->m_prev = node->m_prev;
        node->m_next = node->m_prev = nullptr;
        node->m_owner = nullptr;
        return --m_count;
    }

    bool IsEmpty() const { return m_head == nullptr; }
    LONG GetCount() const { return m_count; }
    Link* GetHead() const { return m_head; }

    // The object that embeds a node at offset bytes from its start.
    template <class T> static T* ObjectOf(Link* node, std::ptrdiff_t offset)
    {
        return node ? reinterpret_cast<T*>(reinterpret_cast<char*>(node) - offset) : nullptr;
    }

private:
    Link* m_head = nullptr;
    LONG m_count = 0;
};
} // namespace OrloComm
