// The component-object basics the system's code uses: interface identifiers,
// IUnknown with its reference count, and IStream over global memory
// (CreateStreamOnHGlobal), through which pictures are loaded from memory.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/core/Export.h"
#include "platform/core/PerformanceCounter.h"
#include "platform/core/WinTypes.h"
#include "platform/ui/UiTypes.h"

struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef const IID& REFIID;
inline bool IsEqualGUID(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           __builtin_memcmp(a.Data4, b.Data4, 8) == 0;
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)
inline bool operator==(const GUID& a, const GUID& b)
{
    return IsEqualGUID(a, b);
}

#define STDMETHODCALLTYPE
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009)

union ULARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

class IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default; // the last Release deletes
};
typedef IUnknown* LPUNKNOWN;
extern PLATFORM_API const IID IID_IUnknown;

// The reference count and QueryInterface of an object that offers one
// interface `I` (identified by `Id`) beside IUnknown. It starts with one
// reference; the last Release deletes it.
template <class I, const IID& Id> class ComObject : public I
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, Id))
        {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG n = --m_refs;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2
#define STGTY_STREAM 2
#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1

struct STATSTG
{
    char* pwcsName; // never set: streams on memory have no name
    DWORD type;
    ULARGE_INTEGER cbSize;
};

class IStream : public IUnknown
{
public:
    // Reads up to `count` bytes; S_FALSE with fewer when the end came first.
    virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) = 0;
    // Writes at the position, growing the stream.
    virtual HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) = 0;
    virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                           ULARGE_INTEGER* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) = 0;

protected:
    ~IStream() = default;
};
typedef IStream* LPSTREAM;

extern PLATFORM_API const IID IID_IStream;

// A stream over the global memory block `global` (GMEM_MOVEABLE; null: a new
// empty block). With deleteOnRelease the last Release frees the block. The
// stream's size starts as the block's size; writing past it grows the block.
PLATFORM_API HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL deleteOnRelease, LPSTREAM* stream);
// The block under a stream made by CreateStreamOnHGlobal.
PLATFORM_API HRESULT GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* global);
