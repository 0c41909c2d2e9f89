// Opens arbitrary bytes as a container file and reads every block, the user
// texts, and then changes it (write, replace, remove), so that damaged
// headers and slots reach every path that reads or moves bytes.
#include "records/RandomMassFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The one scratch file of this process, removed at exit.
char g_path[4096];

void RemoveScratch()
{
    unlink(g_path);
}

const char* TempPath()
{
    if (!g_path[0])
    {
        // A memory-backed folder when there is one: a disk file that is cut
        // to nothing and rewritten on every run is flushed on close by some
        // file systems, which slows the run a hundredfold.
        const char* dir = getenv("TMPDIR");
        const char* base =
            access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (dir && *dir ? dir : "/tmp");
        snprintf(g_path, sizeof(g_path), "%s/massfile-fuzz-XXXXXX", base);
        int fd = mkstemp(g_path);
        if (fd < 0)
            abort();
        close(fd);
        atexit(RemoveScratch);
    }
    return g_path;
}

void Store(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
}

void Exercise(const std::string& path)
{
    CRandomMassFile::IsRandomMassFile(path.c_str());
    CRandomMassFile f;
    f.SetFilename(path.c_str());
    if (!f.Open())
        return;
    std::vector<DWORD> keys;
    for (int i = 0; i < 4096; ++i)
    {
        DWORD key = f.GetRandomMassKeyword(i);
        if (key == 0)
            break;
        keys.push_back(key);
        LONG t = 0;
        LONG needed = f.ReadRandomMass(key, NULL, 0, &t);
        if (needed > 0)
        {
            std::vector<BYTE> buf((size_t)needed);
            f.ReadRandomMass(key, buf.data(), needed, &t);
        }
        f.ReadRandomMass(key, &t);
        f.FindKeywordIndex(key);
    }
    char t1[CRandomMassFile::USER_TEXT_SIZE], t2[CRandomMassFile::USER_TEXT_SIZE];
    f.GetUserInfo(t1, t2);

    static const BYTE data[] = "a block written over a damaged container";
    f.WriteRandomMass(0x1234, data, sizeof(data));
    if (!keys.empty())
    {
        f.WriteRandomMass(keys.front(), data, 7);
        f.RemoveRandomMass(keys.back());
    }
    f.ReadRandomMass(0x1234);
    f.SetUserInfo("x", NULL);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = TempPath();
    Store(path, data, size);
    Exercise(path);
    // Most inputs fail the total-size check; the same bytes again with the
    // total fixed to their length reach the slots.
    if (size >= 80 && size <= 0xFFFFFFFFu)
    {
        std::vector<uint8_t> fixed(data, data + size);
        for (int i = 0; i < 4; ++i)
            fixed[8 + i] = (uint8_t)(size >> (8 * i));
        Store(path, fixed.data(), size);
        Exercise(path);
    }
    return 0;
}
