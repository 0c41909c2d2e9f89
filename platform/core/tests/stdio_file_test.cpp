/*
 * Checks CStdioFile and CFile on real files in a temporary folder by comparing the bytes on disk
 * with what went through the class. Text mode turns line feeds into CR LF and back, while binary
 * mode leaves them alone. Each test reuses one file object, so a closed or failed object must be
 * ready for the next Open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Win32.h"
#include "tests/support/TestSupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

TEST(StdioFile, TextModeWritesCrLfAndReadsLines)
{
    TempDir dir;
    std::string path = dir.file("report.htm");
    CStdioFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
    EXPECT_TRUE(f.WriteString("<html>\n<title>\xb9\xa4\xd7\xf7</title>\n"));
    EXPECT_TRUE(f.WriteString("%s %d no format\n"));
    f.Close();
    EXPECT_EQ(ReadFileBytes(path),
              "<html>\r\n<title>\xb9\xa4\xd7\xf7</title>\r\n%s %d no format\r\n");

    // A long line crosses the read-ahead; the last line has no line end.
    std::string longLine(10000, 'x');
    WriteFileBytes(path, "one\r\n" + longLine + "\r\n\r\nlast");
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead | CFile::typeText));
    std::vector<std::string> lines;
    CString line;
    // The return value ends the loop, not the text: the empty third line gives "" with true, and
    // the unterminated "last" still counts as a line.
    while (f.ReadString(line))
        lines.emplace_back((const char*)line, (size_t)line.GetLength());
    EXPECT_EQ(lines, (std::vector<std::string>{"one", longLine, "", "last"}));
    f.Close();

    // Binary mode keeps the bytes.
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_TRUE(f.WriteString("a\nb"));
    f.Close();
    EXPECT_EQ(ReadFileBytes(path), "a\nb");
}

TEST(StdioFile, OpenFailuresAndModes)
{
    TempDir dir;
    CFile f;
    EXPECT_FALSE(f.Open(dir.file("missing").c_str(), CFile::modeRead));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.Write("x", 1));
    EXPECT_FALSE(f.Open(dir.file("no/such/folder").c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_FALSE(f.Open(dir.path().c_str(), CFile::modeRead)); // a folder

    std::string path = dir.file("data.bin");
    WriteFileBytes(path, "0123456789");
    // modeNoTruncate keeps the ten bytes that modeCreate alone would drop, as the last Open of
    // this test shows.
    ASSERT_TRUE(
        f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
    EXPECT_EQ(f.GetLength(), 10u);
    // Three back from the end of 10 is offset 7. The read asks for 8 bytes, gets the 3 that are
    // left and stops at offset 10, so the write that follows appends.
    EXPECT_EQ(f.Seek(-3, CFile::end), 7u);
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "789");
    EXPECT_TRUE(f.Write("AB", 2));
    f.Close();
    EXPECT_EQ(ReadFileBytes(path), "0123456789AB");
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    f.Close();
    EXPECT_EQ(ReadFileBytes(path), "");
}
