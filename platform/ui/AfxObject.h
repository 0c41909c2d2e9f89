// CObject and run-time class information: the framework's root class with
// IsKindOf, dynamic creation (DECLARE_DYNCREATE) and the RUNTIME_CLASS chain.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// Gives classes a run-time identity: each one has a static CRuntimeClass record that holds its
// name, size, factory and a function leading to its base record. The DECLARE macros add the
// members inside a class, and the matching IMPLEMENT macro defines them in one source file.
// RUNTIME_CLASS reads the record from a class name, while the virtual GetRuntimeClass finds it
// from an object. The downcast macros build on these.
class CObject;

struct PLATFORM_API CRuntimeClass
{
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    // Null for classes set up with IMPLEMENT_DYNAMIC, which have no factory.
    CObject* (*m_pfnCreateObject)();
    // A function rather than a pointer to the base record, so following the chain calls it at each
    // step.
    CRuntimeClass* (*m_pfnGetBaseClass)();

    // A new object of this class, or nullptr when it cannot be made dynamically.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
    // The registered class of this name (DECLARE_DYNCREATE classes only).
    static CRuntimeClass* FromName(const char* name);
};

class PLATFORM_API CObject
{
public:
    // Virtual, so an object made by a factory can be deleted through the CObject pointer it
    // returns.
    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const;
    virtual void AssertValid() const {}
    virtual void Dump(void*) const {}
    static CRuntimeClass classCObject;
    static CRuntimeClass* GetThisClass();

protected:
    CObject() = default;
};

// Registers a dynamically creatable class for CRuntimeClass::FromName.
struct PLATFORM_API AFX_CLASSINIT
{
    // IMPLEMENT_DYNCREATE defines one static object of this type for each class, so this runs
    // during static initialisation.
    explicit AFX_CLASSINIT(CRuntimeClass* cls);
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// Begins with public: and does not restore the access, so members written after the macro are
// public until the next specifier.
#define DECLARE_DYNAMIC(class_name)                                                                \
public:                                                                                            \
    static CRuntimeClass class##class_name;                                                        \
    static CRuntimeClass* GetThisClass();                                                          \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                              \
    DECLARE_DYNAMIC(class_name)                                                                    \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

// All initialisers are constants, so the record is filled before any AFX_CLASSINIT constructor can
// use it. For a class CFoo the record is CFoo::classCFoo with the name "CFoo".
#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                      \
    CRuntimeClass class_name::class##class_name = {#class_name, (int)sizeof(class_name), wSchema,  \
                                                   pfnNew, &base_class_name::GetThisClass};        \
    CRuntimeClass* class_name::GetThisClass() { return &class_name::class##class_name; }          \
    CRuntimeClass* class_name::GetRuntimeClass() const { return &class_name::class##class_name; }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                             \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

// The class must be default-constructible and not abstract, because the factory uses plain new.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                           \
    CObject* class_name::CreateObject() { return new class_name; }                                 \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)          \
    static AFX_CLASSINIT _init_##class_name(&class_name::class##class_name);

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema) IMPLEMENT_DYNCREATE(class_name, base_class_name)

// Gives null for a null object or one of another class. The argument is evaluated up to three
// times, so it must have no side effects.
#define DYNAMIC_DOWNCAST(class_name, object)                                                       \
    ((object) && (object)->IsKindOf(RUNTIME_CLASS(class_name)) ? static_cast<class_name*>(object) : nullptr)
// No run-time check is made: the caller must already know the object's class.
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
