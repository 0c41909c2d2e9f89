// The registry of cipher algorithms by name: one table of symmetric and one
// of asymmetric factories, the built-ins first ("Std", "BF", "rc4";
// asymmetric "Std"), then those of outside crypto libraries loaded at run
// time. Every operation holds the registry's (re-entrant) lock; failures
// are results and the last error text, nothing throws.
#pragma once

#include <string>
#include <vector>

#include "comm/CryptoLibrary.h"
#include "comm/SyncLock.h"

namespace OrloComm
{
class CCryptoRegistry
{
public:
    CCryptoRegistry();
    virtual ~CCryptoRegistry();
    CCryptoRegistry(const CCryptoRegistry&) = delete;
    CCryptoRegistry& operator=(const CCryptoRegistry&) = delete;

    // Appends name (compared exactly) with its factory; false with the last
    // error text "系统内部已经加载此对称算法<name>!" when the table holds it.
    bool RegisterSymmetric(const std::string& name, PFN_CREATE_SYMMETRIC factory);
    bool RegisterAsymmetric(const std::string& name, PFN_CREATE_ASYMMETRIC factory);
    // A new object of the first entry whose name equals name ignoring ASCII
    // case, or null with the last error text "系统不支持此对称算法(<name>)".
    CSymmetricAlgorithm* CreateSymmetric(const std::string& name);
    CAsymmetricAlgorithm* CreateAsymmetric(const std::string& name, LPVOID argument);
    // Loads an outside crypto library and registers its algorithms. A path
    // without a folder is taken from the program folder; a relative path
    // is taken below it; the library search path and the current folder
    // are never searched. The same path again: true, nothing done. A file
    // that cannot be loaded: false, reported, last error text
    // "加载加密库<path>失败!". A library lacking QoCrypto or QoEngine: freed,
    // reported, false, nothing registered, last error text unchanged.
    bool LoadCryptoLibrary(const std::string& path);
    std::string GetLastErrorText();
    bool IsLibraryLoaded();

private:
    struct SymmetricEntry
    {
        std::string name;
        PFN_CREATE_SYMMETRIC factory;
    };
    struct AsymmetricEntry
    {
        std::string name;
        PFN_CREATE_ASYMMETRIC factory;
    };

    std::vector<AsymmetricEntry> m_asymmetric;
    std::vector<SymmetricEntry> m_symmetric;
    CSyncLock m_lock;
    std::vector<std::string> m_loadedPaths;
    std::vector<HMODULE> m_loadedModules;
    std::string m_lastError;
    BYTE m_libraryLoaded = 0;
};

// The process-wide registry.
CCryptoRegistry& GetCryptoRegistry();
} // namespace OrloComm
