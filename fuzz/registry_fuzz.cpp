// The registry store over an arbitrary (damaged) store file: the input's
// first line names a key and a value (any bytes), the rest is the file.
// A value is written into that key and must read back byte for byte, and a
// second handle must see it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/core/Win32.h"

namespace
{
void UseOwnFolder()
{
    static bool done = [] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string dir = base + "/brindle-reg-fuzz-" + std::to_string(getpid());
        CreateDirectory(dir.c_str(), nullptr);
        static std::string s_dir = dir;
        atexit([] { std::filesystem::remove_all(s_dir); });
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        CreateFolderPath(GetUserConfigFolder(), true);
        return true;
    }();
    (void)done;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    UseOwnFolder();
    std::string in(reinterpret_cast<const char*>(data), size);
    size_t nl = in.find('\n');
    std::string first = nl == std::string::npos ? std::string() : in.substr(0, nl);
    std::string file = nl == std::string::npos ? in : in.substr(nl + 1);
    first = first.substr(0, strnlen(first.c_str(), first.size())); // a C text ends at its NUL
    std::string name = first.substr(0, 12);
    std::string keyPath = "Fuzz\\" + (first.size() > 12 ? first.substr(12) : std::string("K"));
    ReplaceFileContents(RegistryFilePath(), file.data(), file.size(), 0600);

    HKEY k = nullptr;
    LONG rc = RegCreateKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    if (rc != ERROR_SUCCESS)
    {
        fprintf(stderr, "RegCreateKeyEx: %d\n", (int)rc);
        abort();
    }
    const BYTE value[4] = {0, 0xFF, '\n', '%'};
    if (RegSetValueEx(k, name.c_str(), 0, REG_BINARY, value, sizeof value) != ERROR_SUCCESS)
        abort();
    HKEY again = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &again) != ERROR_SUCCESS)
        abort();
    BYTE back[8];
    DWORD n = sizeof back, type = 0;
    if (RegQueryValueEx(again, name.c_str(), nullptr, &type, back, &n) != ERROR_SUCCESS || n != sizeof value ||
        type != REG_BINARY || memcmp(back, value, sizeof value) != 0)
        abort();
    RegCloseKey(again);
    RegCloseKey(k);
    return 0;
}
