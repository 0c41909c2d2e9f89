/*
 * Presents a block of global memory as a reference-counted stream. CreateStreamOnHGlobal allocates
 * or checks the block and wraps it; reads, writes and seeks then share one position. The stream's
 * size is kept apart from the block's, and the block is reallocated only when it is too small.
 * Since that can change the handle, callers get the current one from GetHGlobalFromStream, not
 * from the value they passed in.
 */
#include "platform/ui/ComBase.h"

#include <cstring>

#include "platform/ui/MessageBox.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace
{
// A stream over a global memory block: the block holds the bytes, the
// stream its own size and position (the block may be larger).
class HGlobalStream final : public ComObject<IStream, IID_IStream>
{
public:
    HGlobalStream(HGLOBAL global, bool deleteOnRelease)
        : m_global(global), m_delete(deleteOnRelease), m_size(GlobalSize(global))
    {
    }
    ~HGlobalStream() override
    {
        if (m_delete)
            GlobalFree(m_global);
    }

    HRESULT Read(void* buffer, ULONG count, ULONG* read) override
    {
        if (read)
            *read = 0;
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        // A position past the end leaves nothing to read instead of wrapping around. With size
        // 100, position 90 and count 20, n is 10 and the result S_FALSE; at position 120, n is 0.
        uint64_t left = m_pos < m_size ? m_size - m_pos : 0;
        ULONG n = (ULONG)(count < left ? count : left);
        if (n)
        {
            const auto* p = static_cast<const unsigned char*>(GlobalLock(m_global));
            if (!p)
                return E_FAIL;
            std::memcpy(buffer, p + m_pos, n);
            GlobalUnlock(m_global);
        }
        m_pos += n;
        if (read)
            *read = n;
        return n == count ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override
    {
        if (written)
            *written = 0;
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        // Can't wrap: Seek keeps the position within the signed 64-bit range, and count has 32
        // bits.
        uint64_t end = m_pos + count;
        if (end > m_size && Grow(end) != S_OK)
            return STG_E_MEDIUMFULL;
        if (count)
        {
            // Lock only after Grow, which may have moved the block.
            auto* p = static_cast<unsigned char*>(GlobalLock(m_global));
            if (!p)
                return E_FAIL;
            std::memcpy(p + m_pos, buffer, count);
            GlobalUnlock(m_global);
        }
        m_pos = end;
        if (written)
            *written = count;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        int64_t base;
        switch (origin)
        {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = (int64_t)m_pos;
            break;
        case STREAM_SEEK_END:
            base = (int64_t)m_size;
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        int64_t to;
        // Rejects both overflow and a target before the start, leaving m_pos as it was.
        if (__builtin_add_overflow(base, move.QuadPart, &to) || to < 0)
            return STG_E_INVALIDFUNCTION;
        m_pos = (uint64_t)to; // past the end is allowed; a write there grows the stream
        if (position)
            position->QuadPart = m_pos;
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        // Compares with the block, not the stream: shrinking keeps the memory and the position.
        if (size.QuadPart > GlobalSize(m_global) && Grow(size.QuadPart) != S_OK)
            return STG_E_MEDIUMFULL;
        m_size = size.QuadPart;
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = m_size;
        return S_OK;
    }

    HGLOBAL Global() const { return m_global; }

private:
    HRESULT Grow(uint64_t size)
    {
        // Streams on memory stay below 4 GB, as a ULONG count can address.
        if (size > 0xFFFFFFFFu)
            return STG_E_MEDIUMFULL;
        uint64_t have = GlobalSize(m_global);
        if (size > have)
        {
            // Zero-filled, so a seek past the end and a write leave no stale bytes.
            HGLOBAL h = GlobalReAlloc(m_global, (SIZE_T)size, GMEM_MOVEABLE | GMEM_ZEROINIT);
            // On failure the old block is still valid and m_global still refers to it.
            if (!h)
                return STG_E_MEDIUMFULL;
            m_global = h;
        }
        // Also reached without reallocation: with a 256-byte block and size 10, a write ending at
        // 20 only moves the size to 20.
        m_size = size;
        return S_OK;
    }

    HGLOBAL m_global;
    bool m_delete;
    uint64_t m_size;
    uint64_t m_pos = 0;
};
} // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL deleteOnRelease, LPSTREAM* stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    if (!global)
    {
        // With deleteOnRelease FALSE this block, too, is left to the caller, who must fetch its
        // handle before the last Release.
        global = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!global)
            return E_OUTOFMEMORY;
    }
    else if (!GlobalLock(global))
    {
        return E_INVALIDARG; // not a live block
    }
    else
    {
        GlobalUnlock(global);
    }
    *stream = new HGlobalStream(global, deleteOnRelease != FALSE);
    return S_OK;
}

HRESULT GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* global)
{
    if (!global)
        return E_INVALIDARG;
    *global = nullptr;
    // Null and streams of another class both give null here. The handle returned stays the
    // stream's to free if it was created with deleteOnRelease.
    auto* s = dynamic_cast<HGlobalStream*>(stream);
    if (!s)
        return E_INVALIDARG;
    *global = s->Global();
    return S_OK;
}
