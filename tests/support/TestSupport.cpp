/*
 * Supplies the file and byte helpers that tests share. A TempDir makes its folder in the
 * constructor and deletes it in the destructor, so paths taken from it are good only while the
 * object lives. Hex and Unhex turn bytes into readable text and back, and the two file functions
 * move whole files as unaltered bytes.
 */
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport
{
TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "brindle-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the writable buffer, and templ
    // holds the real name afterwards.
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = templ;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string Hex(const void* data, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
    {
        if (i)
            out += ' ';
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

std::string Hex(const std::string& bytes) { return Hex(bytes.data(), bytes.size()); }

std::vector<unsigned char> Unhex(const std::string& hex)
{
    std::vector<unsigned char> out;
    // -1 means no high digit is pending. It survives skipped characters, so "c d" gives the one
    // byte 0xcd, and a last unpaired digit is dropped.
    int nibble = -1;
    for (char c : hex)
    {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (nibble < 0)
            nibble = v;
        else
        {
            out.push_back((unsigned char)(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}
} // namespace testsupport
