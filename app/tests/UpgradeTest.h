// Shared pieces of the updater's tests: a program folder of the test's own
// that trusts the loopback exchange's update key, a connection to the
// exchange, and module files with a version resource of a chosen version.
#pragma once

#include <elf.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/VersionBlock.h"
#include "session/TradeFixComm.h"
#include "sim/SimExchange.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestSupport.h"

namespace upgradetest
{
// A minimal ELF file whose only section besides the names is the version
// block, with the product version text given (translation 0804/04b0).
inline void WriteVersionedFile(const std::string& path, const std::string& productVersion)
{
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    versionblock::Table table{"080404b0", {{"CompanyName", "Brindlecove"}, {"ProductVersion", productVersion}}};
    std::vector<uint8_t> block = versionblock::Build(fixed, {0x04b00804u}, {table});
    const char names[] = "\0.shstrtab\0.brindle_version\0";
    const size_t namesSize = sizeof names;
    Elf64_Ehdr eh{};
    memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_DYN;
    eh.e_machine = EM_X86_64;
    eh.e_version = EV_CURRENT;
    eh.e_ehsize = sizeof eh;
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = 3;
    eh.e_shstrndx = 1;
    const size_t blockAt = sizeof eh, namesAt = blockAt + block.size();
    eh.e_shoff = (namesAt + namesSize + 7) & ~size_t(7);
    Elf64_Shdr sh[3]{};
    sh[1].sh_name = 1;
    sh[1].sh_type = SHT_STRTAB;
    sh[1].sh_offset = namesAt;
    sh[1].sh_size = namesSize;
    sh[2].sh_name = 11;
    sh[2].sh_type = SHT_PROGBITS;
    sh[2].sh_offset = blockAt;
    sh[2].sh_size = block.size();
    std::string bytes((const char*)&eh, sizeof eh);
    bytes.append((const char*)block.data(), block.size());
    bytes.append(names, namesSize);
    bytes.resize(eh.e_shoff, '\0');
    bytes.append((const char*)sh, sizeof sh);
    testsupport::WriteFileBytes(path, bytes);
}

// The loopback exchange with its update files, a connection to it and a
// program folder that trusts the exchange's update key.
class UpgradeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.Error();
        ASSERT_TRUE(comm.Connect(sim.Address().c_str())) << (const char*)comm.GetErrorText();
        g_pSession = &comm;
        TrustExchangeKey();
    }
    void TearDown() override { g_pSession = nullptr; }
    void TrustExchangeKey()
    {
        testsupport::WriteFileBytes(
            folder.file("publisher.pem"),
            testsupport::ReadFileBytes(testsupport::SimFixture::DataDir() + "/update-signing-key.pub.pem"));
    }
    // The exchange's update file of that name.
    sim::SimExchange::UpdateFile* Offered(const std::string& name)
    {
        for (auto& u : sim.Exchange().updates)
            if (u.row.Get(1812) == name)
                return &u;
        return nullptr;
    }
    // Keeps only the named update files on offer.
    void OfferOnly(const std::vector<std::string>& names)
    {
        std::lock_guard<std::mutex> g(sim.Exchange().mutex);
        auto& u = sim.Exchange().updates;
        u.erase(std::remove_if(u.begin(), u.end(),
                               [&](const sim::SimExchange::UpdateFile& f)
                               { return std::find(names.begin(), names.end(), f.row.Get(1812)) == names.end(); }),
                u.end());
    }
    std::string Path(const std::string& name) const { return folder.file(name); }
    int Downloads(const std::string& name)
    {
        int n = 0;
        for (auto& r : sim.Server().Requests())
            n += r.function == "191002" && r.items.Get(1812) == name;
        return n;
    }

    testsupport::SimFixture sim;
    CTradeFixComm comm;
    testsupport::TempDir folder;
};
} // namespace upgradetest
