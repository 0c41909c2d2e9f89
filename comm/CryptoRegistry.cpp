/*
 * Maps algorithm names to factory functions and makes cipher objects from them. The constructor
 * fills both tables with the built-ins; LoadCryptoLibrary passes the entries of an outside library
 * through the same Register methods. New entries go to the end and lookups take the first match,
 * so earlier names win. Factories may point into loaded libraries, so those modules stay loaded
 * until the registry is destroyed.
 */
#include "comm/CryptoRegistry.h"

#include <algorithm>

#include "comm/BlowfishAlgorithm.h"
#include "comm/Diagnostics.h"
#include "comm/Rc4Algorithm.h"
#include "comm/RsaAlgorithm.h"
#include "comm/XorAlgorithm.h"
#include "platform/core/AppInfo.h"
#include "platform/core/DynamicLibrary.h"

namespace OrloComm
{
namespace
{
CSymmetricAlgorithm* MakeXor(LPVOID, LPVOID)
{
    return new CXorAlgorithm;
}
CSymmetricAlgorithm* MakeBlowfish(LPVOID, LPVOID)
{
    return new CBlowfishAlgorithm;
}
CSymmetricAlgorithm* MakeRc4(LPVOID, LPVOID)
{
    return new CRc4Algorithm;
}
CAsymmetricAlgorithm* MakeRsa(LPVOID, LPVOID)
{
    return new CRsaAlgorithm;
}

// Equal ignoring the case of ASCII letters only, and of the same length.
bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Bytes outside A-Z stay as they are: "BF" equals "bf", but multi-byte characters must
        // match byte for byte.
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'A' && x <= 'Z')
            x = (unsigned char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (unsigned char)(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The full path of a library: absolute paths stay, anything else is taken
// from the program folder.
std::string FullLibraryPath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    std::string folder = AfxGetProgramFolder();
    // Folder "/opt/app" and path "lib\x.so" give "/opt/app/lib/x.so"; only the path's own
    // backslashes are turned.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    std::string name = path;
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return folder + name;
}
} // namespace

CCryptoRegistry::CCryptoRegistry()
{
    RegisterSymmetric("Std", MakeXor);
    RegisterSymmetric("BF", MakeBlowfish);
    RegisterSymmetric("rc4", MakeRc4);
    RegisterAsymmetric("Std", MakeRsa);
}

CCryptoRegistry::~CCryptoRegistry()
{
    CSyncLock::Scope scope(m_lock);
    // The tables go before the modules, because their factory pointers may lead into library code
    // that FreeLibrary unmaps.
    m_symmetric.clear();
    m_asymmetric.clear();
    for (HMODULE module : m_loadedModules)
        FreeLibrary(module);
    m_loadedModules.clear();
    m_loadedPaths.clear();
}

bool CCryptoRegistry::RegisterSymmetric(const std::string& name, PFN_CREATE_SYMMETRIC factory)
{
    CSyncLock::Scope scope(m_lock);
    for (const SymmetricEntry& e : m_symmetric)
        if (e.name == name)
        {
            m_lastError = "系统内部已经加载此对称算法" + name + "!";
            return false;
        }
    m_symmetric.push_back({name, factory});
    return true;
}

bool CCryptoRegistry::RegisterAsymmetric(const std::string& name, PFN_CREATE_ASYMMETRIC factory)
{
    CSyncLock::Scope scope(m_lock);
    for (const AsymmetricEntry& e : m_asymmetric)
        if (e.name == name)
        {
            m_lastError = "系统内部已经加载此非对称算法" + name + "!";
            return false;
        }
    m_asymmetric.push_back({name, factory});
    return true;
}

CSymmetricAlgorithm* CCryptoRegistry::CreateSymmetric(const std::string& name)
{
    CSyncLock::Scope scope(m_lock);
    // Registration compares names exactly but this lookup ignores case: a library may add "RC4"
    // beside the built-in "rc4", yet both spellings still find the built-in, which comes first.
    for (const SymmetricEntry& e : m_symmetric)
        if (SameNameIgnoringCase(e.name, name))
            return e.factory ? e.factory(nullptr, nullptr) : nullptr;
    m_lastError = "系统不支持此对称算法(" + name + ")";
    return nullptr;
}

CAsymmetricAlgorithm* CCryptoRegistry::CreateAsymmetric(const std::string& name, LPVOID argument)
{
    CSyncLock::Scope scope(m_lock);
    for (const AsymmetricEntry& e : m_asymmetric)
        if (SameNameIgnoringCase(e.name, name))
            return e.factory ? e.factory(argument, nullptr) : nullptr;
    m_lastError = "系统不支持此非对称算法(" + name + ")";
    return nullptr;
}

bool CCryptoRegistry::LoadCryptoLibrary(const std::string& path)
{
    CSyncLock::Scope scope(m_lock);
    // Compares the text as passed in, before FullLibraryPath, so another spelling of the same file
    // goes through the whole load again.
    for (const std::string& loaded : m_loadedPaths)
        if (loaded == path)
            return true;
    HMODULE module = LoadLibrary(FullLibraryPath(path).c_str());
    if (!module)
    {
        std::string message = "加载加密库" + path + "失败!";
        ReportError(message, 1, "", "");
        m_lastError = message;
        return false;
    }
    auto crypto = reinterpret_cast<PFN_QOCRYPTO>(GetProcAddress(module, "QoCrypto"));
    auto engine = reinterpret_cast<PFN_QOENGINE>(GetProcAddress(module, "QoEngine"));
    if (!crypto || !engine)
    {
        // The module is not in m_loadedModules yet, so the destructor would not free it.
        FreeLibrary(module);
        ReportError("加载加密库" + path + "失败!(模块不规范!)", 1, "", "");
        return false;
    }
    {
        QO_CRYPTO_LISTS lists;
        if (crypto(1, &lists) != 0)
        {
            // Pairs names with factories only as far as both lists reach: 3 names and 2 factories
            // register 2 algorithms. A name already in the table is skipped and the rest go on.
            // The Register methods take m_lock again, which relies on the lock being re-entrant.
            size_t n = std::min(lists.symmetricNames.size(), lists.symmetricFactories.size());
            for (size_t i = 0; i < n; ++i)
                RegisterSymmetric(lists.symmetricNames[i], lists.symmetricFactories[i]);
            n = std::min(lists.asymmetricNames.size(), lists.asymmetricFactories.size());
            for (size_t i = 0; i < n; ++i)
                RegisterAsymmetric(lists.asymmetricNames[i], lists.asymmetricFactories[i]);
        }
    }
    engine(nullptr, nullptr);
    // Recorded only after success, so a failed path can be tried again.
    m_loadedPaths.push_back(path);
    m_loadedModules.push_back(module);
    m_libraryLoaded = 1;
    return true;
}

std::string CCryptoRegistry::GetLastErrorText()
{
    CSyncLock::Scope scope(m_lock);
    // The copy is made under the lock, so another thread's failure cannot change it midway.
    return m_lastError;
}

bool CCryptoRegistry::IsLibraryLoaded()
{
    CSyncLock::Scope scope(m_lock);
    return m_libraryLoaded != 0;
}

CCryptoRegistry& GetCryptoRegistry()
{
    // Built on first use; C++ makes this initialisation thread-safe.
    static CCryptoRegistry registry;
    return registry;
}
} // namespace OrloComm
