// BSTR, VARIANT and one-dimensional SAFEARRAY.
#include "platform/ui/OleAuto.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Strings, arrays and variants live in malloc or calloc memory here, and a variant owns what it
// holds unless VT_BYREF is set. A BSTR points past its length field, so only SysFreeString can
// release it. VariantClear and VariantCopy choose the right release or copy by the type tag, and
// the array functions call them for elements that are variants. COleVariant is a thin layer that
// sets up the same structure through these functions.
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// ---- BSTR: a 32-bit byte length, the text, two NUL bytes ----
BSTR SysAllocStringByteLen(const char* bytes, UINT len)
{
    if (len > 0x7FFFFFF0u)
        return nullptr;
    // Three zero bytes follow the text instead of two: with an odd length of 5, the 16-bit unit at
    // offset 6 is then wholly zero and ends the string for a reader going by units.
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + len + sizeof(OLECHAR) + 1));
    if (!block)
        return nullptr;
    uint32_t n = len;
    std::memcpy(block, &n, sizeof n);
    unsigned char* text = block + sizeof n;
    if (bytes)
        std::memcpy(text, bytes, len);
    else
        std::memset(text, 0, len);
    std::memset(text + len, 0, sizeof(OLECHAR) + 1);
    return reinterpret_cast<BSTR>(text);
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT len)
{
    // Keeps the doubling to bytes within 32 bits and below the limit of SysAllocStringByteLen.
    if (len > 0x3FFFFFF0u)
        return nullptr;
    BSTR s = SysAllocStringByteLen(nullptr, len * (UINT)sizeof(OLECHAR));
    if (s && text)
        std::memcpy(s, text, len * sizeof(OLECHAR));
    return s;
}

BSTR SysAllocString(LPCOLESTR text)
{
    if (!text)
        return nullptr;
    UINT n = 0;
    while (text[n])
        ++n;
    return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR s)
{
    if (s)
        std::free(reinterpret_cast<unsigned char*>(s) - sizeof(uint32_t));
}

UINT SysStringByteLen(BSTR s)
{
    if (!s)
        return 0;
    uint32_t n;
    std::memcpy(&n, reinterpret_cast<unsigned char*>(s) - sizeof n, sizeof n);
    return n;
}

// An odd last byte is not counted: 5 bytes make 2 characters.
UINT SysStringLen(BSTR s) { return SysStringByteLen(s) / (UINT)sizeof(OLECHAR); }

BSTR AfxAllocSysString(LPCSTR gbk)
{
    // A null pointer gives an empty string with a block of its own, not a null BSTR.
    std::u16string w = GbkToUtf16(gbk ? gbk : "");
    return SysAllocStringLen(w.data(), (UINT)w.size());
}

CString AfxGbkFromBstr(BSTR s)
{
    if (!s)
        return CString();
    // The stored length is used rather than a search for the end, so text after an embedded NUL
    // reaches the conversion.
    return CString(Utf16ToGbk(std::u16string_view(s, SysStringLen(s))));
}

// ---- VARIANT ----
void VariantInit(VARIANT* v)
{
    if (v) {
        std::memset(v, 0, sizeof *v);
        v->vt = VT_EMPTY;
    }
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_POINTER;
    if (!(v->vt & VT_BYREF)) {
        // VT_ARRAY is a flag joined to the element type, so it is tested as a bit, before the
        // comparisons of the whole tag.
        if (v->vt & VT_ARRAY)
            SafeArrayDestroy(v->parray);
        else if (v->vt == VT_BSTR)
            SysFreeString(v->bstrVal);
        else if ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && v->punkVal)
            v->punkVal->Release();
    }
    // The empty tag makes a second clear harmless.
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src)
{
    if (!dst || !src)
        return E_POINTER;
    // Going on would clear the source along with the target.
    if (dst == src)
        return S_OK;
    // The new value is completed in a local first; if an allocation fails, dst still holds its old
    // value.
    VARIANT copy = *src;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            SAFEARRAY* a = src->parray;
            if (a) {
                SAFEARRAY* b = SafeArrayCreateVector((VARTYPE)(src->vt & ~VT_ARRAY), a->rgsabound[0].lLbound,
                                                     a->rgsabound[0].cElements);
                if (!b)
                    return E_OUTOFMEMORY;
                std::memcpy(b->pvData, a->pvData, (size_t)a->cbElements * a->rgsabound[0].cElements);
                copy.parray = b;
            }
        } else if (src->vt == VT_BSTR && src->bstrVal) {
            // Copied by byte length, which keeps embedded NULs and an odd last byte.
            copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal), SysStringByteLen(src->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        } else if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal) {
            src->punkVal->AddRef();
        }
    }
    VariantClear(dst);
    *dst = copy;
    return S_OK;
}

// ---- SAFEARRAY ----
namespace
{
ULONG ElementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_UI1: return 1;
    case VT_I2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_ERROR: return 4;
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0; // element types the layer does not hold
    }
}
constexpr USHORT kVariantElements = 0x0800;
} // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lbound, ULONG count)
{
    ULONG size = ElementSize(vt);
    // The zero size of an unsupported type is caught before the division. The division bounds the
    // total without overflow: 4-byte elements may number up to 0x4000000.
    if (!size || count > 0x10000000u / size)
        return nullptr;
    auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!a)
        return nullptr;
    a->cDims = 1;
    a->cbElements = size;
    a->fFeatures = vt == VT_VARIANT ? kVariantElements : 0;
    a->rgsabound[0].cElements = count;
    a->rgsabound[0].lLbound = lbound;
    // An empty array still gets a block, since calloc may return null for zero bytes and that
    // would look like a failure. Zeroed variant elements are valid VT_EMPTY ones.
    a->pvData = std::calloc(count ? count : 1, size);
    if (!a->pvData) {
        std::free(a);
        return nullptr;
    }
    return a;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds)
{
    if (dims != 1 || !bounds)
        return nullptr; // one dimension only
    return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* a)
{
    if (!a)
        return S_OK;
    // While an access is open nothing is freed, so the pointer given out by SafeArrayAccessData
    // stays valid.
    if (a->cLocks)
        return (HRESULT)0x8002000D; // DISP_E_ARRAYISLOCKED
    if (a->fFeatures & kVariantElements)
        for (ULONG i = 0; i < a->rgsabound[0].cElements; ++i)
            VariantClear(static_cast<VARIANT*>(a->pvData) + i);
    std::free(a->pvData);
    std::free(a);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data)
{
    if (!a || !data)
        return E_INVALIDARG;
    // Each access needs its own SafeArrayUnaccessData, or the array can't be destroyed.
    ++a->cLocks;
    *data = a->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a)
{
    if (!a || a->cLocks == 0)
        return E_UNEXPECTED;
    --a->cLocks;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* bound)
{
    if (!a || !bound || dim != 1)
        return E_INVALIDARG;
    *bound = a->rgsabound[0].lLbound;
    return S_OK;
}

// The bound is inclusive: a lower bound of 1 with 3 elements gives 3, and an empty array gives one
// less than its lower bound.
HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound)
{
    if (!a || !bound || dim != 1)
        return E_INVALIDARG;
    *bound = a->rgsabound[0].lLbound + (LONG)a->rgsabound[0].cElements - 1;
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* a, LONG* index, void* value)
{
    if (!a || !index || !value)
        return E_INVALIDARG;
    // Indexes count from the lower bound: with a bound of 2, index 5 is the element at offset 3.
    LONG i = *index - a->rgsabound[0].lLbound;
    if (i < 0 || (ULONG)i >= a->rgsabound[0].cElements)
        return (HRESULT)0x8002000B; // DISP_E_BADINDEX
    void* at = static_cast<char*>(a->pvData) + (size_t)i * a->cbElements;
    // VariantCopy releases the element's old value and gives the array its own string or
    // reference; other types are plain bytes.
    if (a->fFeatures & kVariantElements)
        return VariantCopy(static_cast<VARIANT*>(at), static_cast<VARIANT*>(value));
    std::memcpy(at, value, a->cbElements);
    return S_OK;
}

UINT SafeArrayGetElemsize(SAFEARRAY* a) { return a ? a->cbElements : 0; }

// ---- COleVariant ----
COleVariant::COleVariant(LPCSTR gbk)
{
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = AfxAllocSysString(gbk);
}

COleVariant::COleVariant(long value, VARTYPE type)
{
    VariantInit(this);
    if (type == VT_BOOL) {
        vt = VT_BOOL;
        boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (type == VT_I2) {
        vt = VT_I2;
        iVal = (SHORT)value;
    } else {
        // Any type other than VT_BOOL and VT_I2 ends up as VT_I4, whatever was asked for.
        vt = VT_I4;
        lVal = (LONG)value;
    }
}

COleVariant::COleVariant(const VARIANT& src)
{
    // VariantCopy clears its target, so the tag must be valid first or stray bits would be
    // released as a pointer.
    VariantInit(this);
    VariantCopy(this, &src);
}

COleVariant& COleVariant::operator=(const COleVariant& src)
{
    VariantCopy(this, &src);
    return *this;
}
