/*
 * Checks MatchFilePattern and the FindFirstFile, FindNextFile and FindClose calls. The first test
 * feeds patterns and names through a table without touching the disk; the others fill a fresh
 * TempDir, search it and compare names, sizes, attributes and error codes. List drives one search
 * from start to end, so those checks can compare plain vectors. Names are raw GBK bytes, which
 * puts the wildcard and case rules to work on double-byte characters as well.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/core/Win32.h"
#include "tests/support/TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteFileBytes;

// GBK names: "工作" (b9 a4 d7 f7) and a character whose trail byte is 'a'
// (0x81 0x61), which must never match a pattern letter.
static const std::string kWork = "\xb9\xa4\xd7\xf7";
static const std::string kTrailA = "\x81\x61";

TEST(FileFind, PatternMatchingTable)
{
    struct Case
    {
        std::string pattern, name;
        bool match;
    } cases[] = {
        {"*", "a.txt", true},
        {"*.*", "noext", true},
        {"*.*", "a.b.c", true},
        {"*.txt", "A.TXT", true},
        {"*.TXT", "a.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "a" + kWork.substr(0, 2) + "c", true}, // '?' takes one double-byte character
        {"a??c", "a" + kWork.substr(0, 2) + "c", false},
        {"BRINDLE*.EXE", "brindlecove.exe", true},
        {"data.*", "data", true},
        {"data.*", "database", false},
        {kWork + "*.ini", kWork + "1.INI", true},
        {kWork + "*.ini",
         "\xb9\xa4\xd7\xd7"
         "1.ini",
         false},
        // The trail byte of a GBK character is not the letter 'a' or 'A'.
        {"*a*", "x" + kTrailA + "y", false},
        {"*A*", "x" + kTrailA + "y", false},
        {"x?y", "x" + kTrailA + "y", true},
        {"", "", true},
        {"abc", "abcd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchFilePattern(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

// Returns the names in the order the search delivers them. A failed FindFirstFile gives an empty
// vector and no test failure, so callers must compare the result with the names they expect.
static std::vector<std::string> List(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATA d;
    HANDLE h = FindFirstFile(pattern.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(d.cFileName);
    while (FindNextFile(h, &d));
    // The loop stops at the first FALSE, whatever its cause. Reading the error before FindClose
    // can change it proves that the entries ran out.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST(FileFind, ListsMatchingEntriesWithTheirData)
{
    TempDir dir;
    WriteFileBytes(dir.file("b.ini"), "12345");
    WriteFileBytes(dir.file("A.INI"), "");
    WriteFileBytes(dir.file(kWork + ".ini"), "x");
    WriteFileBytes(dir.file("readme.txt"), "");
    ASSERT_TRUE(CreateDirectory(dir.file("CACHE").c_str(), nullptr));

    // The system's '\' separators; names in order with ASCII folded, GBK after.
    std::string win = dir.path() + "\\*.ini";
    EXPECT_EQ(List(win), (std::vector<std::string>{"A.INI", "b.ini", kWork + ".ini"}));
    std::vector<std::string> all = List(dir.path() + "/*");
    // Guards the two index reads and the begin() + 2 below, which need at least two entries.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0], ".");
    EXPECT_EQ(all[1], "..");
    EXPECT_EQ(std::set<std::string>(all.begin() + 2, all.end()),
              (std::set<std::string>{"A.INI", "b.ini", kWork + ".ini", "readme.txt", "CACHE"}));

    WIN32_FIND_DATA d;
    HANDLE h = FindFirstFile((dir.path() + "/B.INI").c_str(), &d); // no wildcard, any case
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(d.cFileName, "b.ini");
    EXPECT_EQ(d.nFileSizeLow, 5u);
    EXPECT_EQ(d.nFileSizeHigh, 0u);
    EXPECT_FALSE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    // The low part wraps about every seven minutes of 100 ns ticks, so a present-day time has a
    // nonzero high part.
    EXPECT_GT(d.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(h);
    h = FindFirstFile((dir.path() + "/cache").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
}

// The patterns fail in different places: no entry matches, the folder is absent, the part after
// the slash is empty, or a wildcard stands in the folder part.
TEST(FileFind, FailuresSayWhy)
{
    TempDir dir;
    struct Case
    {
        std::string pattern;
        DWORD error;
    } cases[] = {
        {dir.path() + "/*.none", ERROR_FILE_NOT_FOUND},
        {dir.path() + "/missing/*", ERROR_PATH_NOT_FOUND},
        {dir.path() + "/", ERROR_FILE_NOT_FOUND},
        {dir.path() + "/*/x", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases)
    {
        WIN32_FIND_DATA d;
        EXPECT_EQ(FindFirstFile(c.pattern.c_str(), &d), INVALID_HANDLE_VALUE) << c.pattern;
        EXPECT_EQ(GetLastError(), c.error) << c.pattern;
    }
    WIN32_FIND_DATA d;
    EXPECT_FALSE(FindNextFile(INVALID_HANDLE_VALUE, &d));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(nullptr));
}
