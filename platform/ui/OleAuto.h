// Automation types as the system's code uses them with hosted controls:
// BSTR (UTF-16 text with its byte length before it), VARIANT, SAFEARRAY
// (one dimension), IDispatch and DISPPARAMS, and COleVariant.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/CodePage.h"
#include "platform/ui/ComBase.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef const OLECHAR* LPCOLESTR;
typedef short VARIANT_BOOL;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)
typedef LONG DISPID;
typedef unsigned short VARTYPE;
typedef GUID CLSID;
typedef const CLSID& REFCLSID;
typedef DWORD LCID;
#ifndef E_UNEXPECTED
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#endif

enum VARENUM : VARTYPE
{
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_UI4 = 19,
    VT_INT = 22,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000
};

struct SAFEARRAYBOUND
{
    ULONG cElements;
    LONG lLbound;
};
struct SAFEARRAY
{
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};
typedef SAFEARRAY* LPSAFEARRAY;

class IDispatch;
struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1, wReserved2, wReserved3;
    union {
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        VARIANT_BOOL* pboolVal;
        VARIANT* pvarVal;
        LONG* plVal;
        BSTR* pbstrVal;
        void* byref;
    };
};
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;

struct DISPPARAMS
{
    VARIANTARG* rgvarg; // the arguments, last first
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};
struct EXCEPINFO;

#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000E)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005)
#define DISPATCH_METHOD 1

extern PLATFORM_API const IID IID_IDispatch;
extern PLATFORM_API const IID IID_NULL;

// Late-bound calls. The layer's objects name no members (GetIDsOfNames
// answers DISP_E_UNKNOWNNAME): the system reaches them through their own
// interfaces and uses IDispatch only to hold and compare them.
class IDispatch : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, void** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPCOLESTR* names, UINT count, LCID lcid,
                                                    DISPID* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                             VARIANT* result, EXCEPINFO* excep, UINT* argErr) = 0;
};
typedef IDispatch* LPDISPATCH;

// ---- BSTR ----
PLATFORM_API BSTR SysAllocString(LPCOLESTR text);
PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
// A BSTR of `len` bytes (an odd byte count is kept); text may be null.
PLATFORM_API BSTR SysAllocStringByteLen(const char* bytes, UINT len);
PLATFORM_API void SysFreeString(BSTR s);
PLATFORM_API UINT SysStringLen(BSTR s);
PLATFORM_API UINT SysStringByteLen(BSTR s);
// GBK text as a BSTR, and a BSTR back as GBK.
PLATFORM_API BSTR AfxAllocSysString(LPCSTR gbk);
PLATFORM_API CString AfxGbkFromBstr(BSTR s);

// ---- VARIANT ----
PLATFORM_API void VariantInit(VARIANT* v);
// Frees what the variant owns (a BSTR, an array, a reference to an object)
// and empties it; by-reference values are not freed.
PLATFORM_API HRESULT VariantClear(VARIANT* v);
PLATFORM_API HRESULT VariantCopy(VARIANT* dst, const VARIANT* src);

// ---- SAFEARRAY (one dimension) ----
PLATFORM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lbound, ULONG count);
PLATFORM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
PLATFORM_API HRESULT SafeArrayDestroy(SAFEARRAY* a);
PLATFORM_API HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data);
PLATFORM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* a);
PLATFORM_API HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* bound);
PLATFORM_API HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound);
PLATFORM_API HRESULT SafeArrayPutElement(SAFEARRAY* a, LONG* index, void* value);
PLATFORM_API UINT SafeArrayGetElemsize(SAFEARRAY* a);

// A VARIANT that frees what it holds.
class PLATFORM_API COleVariant : public VARIANT
{
public:
    COleVariant() { VariantInit(this); }
    COleVariant(LPCSTR gbk);               // VT_BSTR
    COleVariant(const CString& gbk) : COleVariant(gbk.GetString()) {}
    COleVariant(long value, VARTYPE vt = VT_I4);
    COleVariant(const VARIANT& src);
    COleVariant(const COleVariant& src) : COleVariant(static_cast<const VARIANT&>(src)) {}
    COleVariant& operator=(const COleVariant& src);
    ~COleVariant() { VariantClear(this); }
    void Clear() { VariantClear(this); }
    operator LPVARIANT() { return this; }
};
