/*
 * Checks how cipher objects are made from algorithm names, whether the name is built in,
 * registered by hand or brought by an outside library. Most tests use a registry of their own, so
 * that what one registers cannot reach another; the last looks at the process-wide one. Created
 * objects belong to the caller and are therefore held in unique_ptr or handed to Is. The library
 * tests load small libraries from the program folder and read the call counters these keep for as
 * long as they stay loaded.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

#include "comm/BlowfishAlgorithm.h"
#include "comm/CryptoRegistry.h"
#include "comm/Diagnostics.h"
#include "comm/RsaAlgorithm.h"
#include "comm/XorAlgorithm.h"
#include "platform/core/AppInfo.h"
#include "platform/core/DynamicLibrary.h"
#include "tests/support/TestSupport.h"

using namespace OrloComm;

namespace
{
// The test libraries are built beside the test programs (the program
// folder); these are their file names there.
const char kGoodLibrary[] = "testcrypto.so";
// Opens as a library but lacks one of the two exports a crypto library must have.
const char kNoEngineLibrary[] = "testcrypto_noengine.so";

// Registered under the names "BF" and "bf", so the type of the created object tells which entry
// answered: XOR for this factory, Blowfish for the built-in.
CSymmetricAlgorithm* MakeXor(LPVOID, LPVOID)
{
    return new CXorAlgorithm;
}

// Takes ownership and deletes the object after the check. A null pointer gives false, so a failed
// creation fails the expectation too.
template <class T> bool Is(CSymmetricAlgorithm* a)
{
    std::unique_ptr<CSymmetricAlgorithm> owned(a);
    return dynamic_cast<T*>(a) != nullptr;
}

// Opens the library a second time. The system shares a library that is already loaded, so the
// counters are those the registry's calls have raised, and FreeLibrary gives back just this extra
// reference. It returns void because the fatal assertions need that; after a failure the caller's
// values stay as they were.
void Counts(const std::string& path, int& crypto, int& engine)
{
    HMODULE m = LoadLibrary((AfxGetProgramFolder() + path).c_str());
    ASSERT_NE(m, nullptr);
    auto f = reinterpret_cast<void (*)(int*, int*)>(GetProcAddress(m, "TestCryptoCounts"));
    ASSERT_NE(f, nullptr);
    f(&crypto, &engine);
    FreeLibrary(m);
}
} // namespace

TEST(CryptoRegistry, CreatesBuiltInsByNameIgnoringCase)
{
    CCryptoRegistry registry;
    for (const char* name : {"Std", "STD", "std", "sTd"})
        EXPECT_TRUE(Is<CXorAlgorithm>(registry.CreateSymmetric(name))) << name;
    EXPECT_TRUE(Is<CBlowfishAlgorithm>(registry.CreateSymmetric("bf")));
    std::unique_ptr<CSymmetricAlgorithm> rc4(registry.CreateSymmetric("RC4"));
    ASSERT_TRUE(rc4);
    EXPECT_EQ(rc4->GetId(), "rc4");
    // The whole name has to match: a prefix, a trailing blank and an empty name all fail, and the
    // error text repeats the name as it was given.
    for (const char* name : {"St", "Std ", ""})
    {
        EXPECT_EQ(registry.CreateSymmetric(name), nullptr);
        EXPECT_EQ(registry.GetLastErrorText(), std::string("系统不支持此对称算法(") + name + ")");
    }
    // "std" also names a symmetric algorithm; the two kinds are looked up separately.
    std::unique_ptr<CAsymmetricAlgorithm> rsa(registry.CreateAsymmetric("std", nullptr));
    EXPECT_NE(dynamic_cast<CRsaAlgorithm*>(rsa.get()), nullptr);
    EXPECT_EQ(registry.CreateAsymmetric("SWRSA", nullptr), nullptr);
    EXPECT_EQ(registry.GetLastErrorText(), "系统不支持此非对称算法(SWRSA)");
}

TEST(CryptoRegistry, RegistrationIsUniqueByExactName)
{
    CCryptoRegistry registry;
    // Registration compares names exactly while creation ignores case. "BF" is therefore a
    // duplicate and "bf" is not, though the built-in still answers to both spellings.
    EXPECT_FALSE(registry.RegisterSymmetric("BF", MakeXor));
    EXPECT_EQ(registry.GetLastErrorText(), "系统内部已经加载此对称算法BF!");
    EXPECT_TRUE(registry.RegisterSymmetric("bf", MakeXor));
    // The earlier entry wins by name ignoring case.
    EXPECT_TRUE(Is<CBlowfishAlgorithm>(registry.CreateSymmetric("bf")));
    // The name is what gets refused here, as the text shows, although no factory is given either.
    EXPECT_FALSE(registry.RegisterAsymmetric("Std", nullptr));
    EXPECT_EQ(registry.GetLastErrorText(), "系统内部已经加载此非对称算法Std!");
}

TEST(CryptoRegistry, LoadsALibraryFromTheProgramFolderOnce)
{
    CCryptoRegistry registry;
    EXPECT_FALSE(registry.IsLibraryLoaded());
    ASSERT_TRUE(registry.LoadCryptoLibrary(kGoodLibrary)) << registry.GetLastErrorText();
    EXPECT_TRUE(registry.IsLibraryLoaded());
    // "BF" was refused (the built-in stays), "bf" was taken, the name
    // without a factory was left out.
    EXPECT_EQ(registry.GetLastErrorText(), "系统内部已经加载此对称算法BF!");
    // Objects made by the library run code inside it. They are declared after the registry and so
    // are destroyed before it.
    std::unique_ptr<CSymmetricAlgorithm> x(registry.CreateSymmetric("testxor"));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->GetId(), "TestXor");
    EXPECT_TRUE(Is<CBlowfishAlgorithm>(registry.CreateSymmetric("BF")));
    EXPECT_EQ(registry.CreateSymmetric("NoFactory"), nullptr);
    char argument[] = "arg";
    std::unique_ptr<CAsymmetricAlgorithm> a(registry.CreateAsymmetric("TestRsa", argument));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetKeyText(), "arg"); // the caller's argument reached the factory

    // Loading the same library again succeeds without calling its exports a second time, so both
    // counters stay at 1.
    EXPECT_TRUE(registry.LoadCryptoLibrary(kGoodLibrary));
    int crypto = 0, engine = 0;
    Counts(kGoodLibrary, crypto, engine);
    EXPECT_EQ(crypto, 1);
    EXPECT_EQ(engine, 1);
}

TEST(CryptoRegistry, RefusesALibraryWithoutBothExports)
{
    CCryptoRegistry registry;
    registry.CreateSymmetric("none"); // sets a last error text
    std::string before = registry.GetLastErrorText();
    // Held open here, the library keeps its counters across the registry's
    // load and free.
    HMODULE held = LoadLibrary((AfxGetProgramFolder() + kNoEngineLibrary).c_str());
    ASSERT_NE(held, nullptr);
    // Static because the callback is a plain function pointer: a lambda that captured a local
    // could not be converted to one.
    static std::string reported;
    SetReportCallback(
        [](const QO_REPORT* r) -> BYTE
        {
            reported = (*r->texts)[0];
            return 1;
        });
    EXPECT_FALSE(registry.LoadCryptoLibrary(kNoEngineLibrary));
    // Taken out before the checks, so that later reports do not end up in this test's callback.
    SetReportCallback(nullptr);
    EXPECT_EQ(reported, std::string("加载加密库") + kNoEngineLibrary + "失败!(模块不规范!)");
    // A library refused for its exports is announced through the report callback, and the last
    // error text stays as it was.
    EXPECT_EQ(registry.GetLastErrorText(), before);
    EXPECT_FALSE(registry.IsLibraryLoaded());
    EXPECT_EQ(registry.CreateSymmetric("TestXor"), nullptr);
    // Preset to -1, so that a 0 can only have come from the library's own counter.
    int crypto = -1, engine = -1;
    Counts(kNoEngineLibrary, crypto, engine);
    EXPECT_EQ(crypto, 0); // freed before QoCrypto was called
    FreeLibrary(held);
}

TEST(CryptoRegistry, MissingFileFails)
{
    CCryptoRegistry registry;
    EXPECT_FALSE(registry.LoadCryptoLibrary("VIVEV.dll"));
    // A file that cannot be opened does set the last error text, unlike the refused library above.
    EXPECT_EQ(registry.GetLastErrorText(), "加载加密库VIVEV.dll失败!");
    EXPECT_FALSE(registry.IsLibraryLoaded());
}

// A library of the same name in the current folder is never taken: only
// the program folder is looked at.
TEST(CryptoRegistry, NeverLoadsFromTheCurrentFolder)
{
    testsupport::TempDir dir;
    // A copy of the library that is known to load, so a refusal can only be due to where it lies.
    std::string copy = testsupport::ReadFileBytes(AfxGetProgramFolder() + kGoodLibrary);
    ASSERT_FALSE(copy.empty());
    testsupport::WriteFileBytes(dir.file("planted.so"), copy);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    CCryptoRegistry registry;
    // The results are kept and checked later, because the current folder belongs to the whole
    // process and has to be put back before an expectation is reported.
    bool loaded = registry.LoadCryptoLibrary("planted.so");
    // A leading "./" does not lead to the current folder either.
    bool loadedDot = registry.LoadCryptoLibrary("./planted.so");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(loadedDot);
    // By its full path it loads.
    EXPECT_TRUE(registry.LoadCryptoLibrary(dir.file("planted.so")));
}

TEST(CryptoRegistry, ProcessWideRegistryHasTheBuiltIns)
{
    EXPECT_TRUE(Is<CXorAlgorithm>(GetCryptoRegistry().CreateSymmetric("Std")));
    // Each call returns the same object, so what one part of the program registers is seen by the
    // others.
    EXPECT_EQ(&GetCryptoRegistry(), &GetCryptoRegistry());
}
