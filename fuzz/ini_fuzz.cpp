// The INI engine over arbitrary file text: every read form runs on every
// section and key found (with small buffers too), then a key is written into
// a section of its own and read back, and every value that was there before
// must read the same afterwards.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/Win32.h"

namespace
{
// The lambda runs on the first call alone; later calls hand back the same string, so each run
// overwrites one file. The process id in the folder name keeps fuzzers running side by side out of
// each other's files.
const std::string& WorkFile()
{
    static std::string path = [] {
        // tmpfs when there is one: every write ends in fsync.
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string dir = base + "/brindle-ini-fuzz-" + std::to_string(getpid());
        CreateDirectory(dir.c_str(), nullptr);
        // atexit takes a plain function pointer, so its lambda can capture nothing and needs a
        // static. Built before the registration, the string is still alive when the handler runs.
        static std::string s_dir = dir;
        atexit([] { std::filesystem::remove_all(s_dir); });
        return dir + "/f.ini";
    }();
    return path;
}

// A null section lists the section names, any other the keys of that section. The answer is a run
// of NUL-ended strings closed by an empty one, so the loop stops at the first empty string.
std::vector<std::string> Names(const char* section, const std::string& file)
{
    std::vector<char> buf(70000);
    DWORD n = GetPrivateProfileString(section, nullptr, "", buf.data(), (DWORD)buf.size(), file.c_str());
    if (n > buf.size() - 1 && n != 0)
        abort();
    std::vector<std::string> out;
    for (const char* p = buf.data(); *p; p += strlen(p) + 1)
        out.push_back(p);
    return out;
}

// Values are keyed by section, the byte 1 and key, and the map sorts them, so two snapshots
// compare equal whatever the order in the file. A name listed twice is looked up twice and keeps
// one entry.
std::map<std::string, std::string> Snapshot(const std::string& file)
{
    std::map<std::string, std::string> values;
    for (const std::string& s : Names(nullptr, file))
        for (const std::string& k : Names(s.c_str(), file))
        {
            std::vector<char> buf(70000);
            GetPrivateProfileString(s.c_str(), k.c_str(), "", buf.data(), (DWORD)buf.size(), file.c_str());
            values[s + '\x01' + k] = buf.data();
        }
    return values;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    const std::string& file = WorkFile();
    std::string text(reinterpret_cast<const char*>(data), size);
    ReplaceFileContents(file, text.data(), text.size(), 0600);

    std::map<std::string, std::string> before = Snapshot(file);
    for (const std::string& s : Names(nullptr, file))
    {
        // The buffer is one byte longer than the size passed on: for 5 it has 6 bytes, and the 'Z'
        // in buf[5] must survive. The list forms may return up to the full size.
        for (DWORD small : {1u, 2u, 3u, 5u, 9u})
        {
            std::vector<char> buf(small + 1, 'Z');
            DWORD n = GetPrivateProfileString(s.c_str(), nullptr, "", buf.data(), small, file.c_str());
            if (buf[small] != 'Z' || n > small)
                abort();
            n = GetPrivateProfileSection(s.c_str(), buf.data(), small, file.c_str());
            if (buf[small] != 'Z' || n > small)
                abort();
        }
        for (const std::string& k : Names(s.c_str(), file))
        {
            for (DWORD small : {1u, 2u, 4u})
            {
                std::vector<char> buf(small + 1, 'Z');
                DWORD n = GetPrivateProfileString(s.c_str(), k.c_str(), "", buf.data(), small, file.c_str());
                // A single value is held to a tighter bound than a list: the count leaves out the
                // NUL and must equal the text's length, so a size of 1 allows only an empty text
                // and 0.
                if (buf[small] != 'Z' || n > small - 1 || strlen(buf.data()) != n)
                    abort();
            }
            GetPrivateProfileInt(s.c_str(), k.c_str(), 7, file.c_str());
            unsigned char st[4];
            GetPrivateProfileStruct(s.c_str(), k.c_str(), st, sizeof st, file.c_str());
        }
    }

    // Write a key of our own, read it back, and check nothing else moved.
    const char* sec = "\x01Fuzz Section";
    const char* key = "\x01Key";
    // Compared without regard to case. Writing into a section the input already has would mix its
    // keys with ours, and the removal at the end would take them along.
    for (const std::string& s : Names(nullptr, file))
        if (AsciiCompareNoCase(s.c_str(), sec) == 0)
            return 0; // the input holds our section already
    if (!WritePrivateProfileString(sec, key, "v1", file.c_str()))
        abort();
    char buf[16];
    if (GetPrivateProfileString(sec, key, "", buf, sizeof buf, file.c_str()) != 2 || strcmp(buf, "v1") != 0)
        abort();
    std::map<std::string, std::string> after = Snapshot(file);
    after.erase(std::string(sec) + '\x01' + key);
    // This looks only from the old values to the new ones. A stray extra entry shows up in the
    // full comparison below, provided it outlives the section's removal.
    for (const auto& [name, value] : before)
    {
        auto it = after.find(name);
        if (name != std::string(sec) + '\x01' + key && (it == after.end() || it->second != value))
            abort();
    }
    unsigned char st[3] = {1, 2, 3}, back[3] = {};
    if (!WritePrivateProfileStruct(sec, "st", st, 3, file.c_str()) ||
        !GetPrivateProfileStruct(sec, "st", back, 3, file.c_str()) || memcmp(st, back, 3) != 0)
        abort();
    // A null key removes the whole section, "v1" and the struct together, so the file must then
    // read exactly as it did at the start.
    if (!WritePrivateProfileString(sec, nullptr, nullptr, file.c_str()))
        abort();
    if (Snapshot(file) != before)
        abort();
    return 0;
}
