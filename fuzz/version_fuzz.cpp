// The version block reader over arbitrary bytes: as a module file (the ELF
// section search) and as a block (VerQueryValue). Nothing may be read past
// the data, and every value handed out must lie inside the block.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/VersionInfo.h"

namespace
{
void Query(const std::vector<uint8_t>& block)
{
    static const char* const subs[] = {
        "\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\080404b0\\CompanyName",
        "\\StringFileInfo\\080404b0\\ProductVersion", "\\StringFileInfo\\x\\y"};
    for (const char* sub : subs)
    {
        LPVOID p = nullptr;
        UINT len = 0;
        if (!VerQueryValue(block.data(), sub, &p, &len))
        {
            if (len)
                abort();
            continue;
        }
        const uint8_t* q = static_cast<const uint8_t*>(p);
        if (q < block.data() || q + len > block.data() + block.size())
            abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // As a block: the magic and the length set, the rest as given.
    if (size >= 8 && size <= 65536)
    {
        std::vector<uint8_t> block(data, data + size);
        memcpy(block.data(), "BVER", 4);
        uint32_t n = (uint32_t)size;
        memcpy(block.data() + 4, &n, 4);
        Query(block);
    }
    // As a module file.
    static std::string path = []
    {
        char tmpl[] = "/tmp/version_fuzz_XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd >= 0)
            close(fd);
        return std::string(tmpl);
    }();
    if (FILE* f = fopen(path.c_str(), "wb"))
    {
        fwrite(data, 1, size, f);
        fclose(f);
        DWORD n = GetFileVersionInfoSize(path.c_str(), nullptr);
        if (n)
        {
            std::vector<uint8_t> block(n);
            if (!GetFileVersionInfo(path.c_str(), 0, n, block.data()))
                abort();
            Query(block);
        }
    }
    return 0;
}
