// Shared test fixtures: temporary folders and hex helpers.
#pragma once

#include <string>
#include <vector>

namespace testsupport
{
// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// "cd a8 d1" style text of bytes (lower case, blank separated).
std::string Hex(const void* data, size_t n);
std::string Hex(const std::string& bytes);
// Bytes of a hex text; blanks are ignored.
std::vector<unsigned char> Unhex(const std::string& hex);
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
} // namespace testsupport
