/*
 * Exercises the Win32 file calls on real files: opening, reading, writing, seeking, moving,
 * copying, deleting, attributes, temporary names and whole-file reads. Tests that touch the disk
 * work in their own TempDir, and WriteFileBytes and ReadFileBytes set up and check contents
 * without going through the calls under test. Results are checked together with GetLastError,
 * which must be read before another call can change it. Several tests also use POSIX calls such as
 * access, stat and fcntl as a second witness of what happened on disk.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/Win32.h"
#include "tests/support/TestSupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// Conversion has to walk the text character by character. In the bytes 95 5C 5C 78 the first 5C
// belongs to the GBK character and stays, while the second is a separator and becomes '/'.
TEST(File, NativePathTurnsBackslashesButNotGbkTrailBytes)
{
    struct Case
    {
        const char* in;
        std::string out;
    } cases[] = {
        {"a\\b\\c.ini", "a/b/c.ini"},
        {"/abs/path", "/abs/path"},
        {"dir\\", "dir/"},
        // 0x95 0x5C is one GBK character whose trail byte is '\'.
        {"\x95\x5c\\x", "\x95\x5c/x"},
        {"\xb9\xa4\\\xd7\xf7", "\xb9\xa4/\xd7\xf7"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativePath(c.in), c.out) << c.in;
    // A null path reads as an empty one.
    EXPECT_EQ(NativePath(nullptr), "");
}

// Runs the creation dispositions against a missing file and against one holding "abc".
// CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file yet still report ERROR_ALREADY_EXISTS,
// which is how a caller learns that the file was there before.
TEST(File, CreateFileDispositions)
{
    struct Case
    {
        DWORD disposition;
        DWORD access;
        bool exists;
        bool ok;
        DWORD error;       // GetLastError after the call
        const char* after; // contents afterwards (nullptr: no file)
    } cases[] = {
        {CREATE_NEW, GENERIC_WRITE, false, true, 0, ""},
        {CREATE_NEW, GENERIC_WRITE, true, false, ERROR_FILE_EXISTS, "abc"},
        {CREATE_ALWAYS, GENERIC_WRITE, false, true, 0, ""},
        {CREATE_ALWAYS, GENERIC_WRITE, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, GENERIC_READ, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, GENERIC_READ, true, true, 0, "abc"},
        {OPEN_ALWAYS, GENERIC_READ | GENERIC_WRITE, false, true, 0, ""},
        {OPEN_ALWAYS, GENERIC_READ | GENERIC_WRITE, true, true, ERROR_ALREADY_EXISTS, "abc"},
        {TRUNCATE_EXISTING, GENERIC_WRITE, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, GENERIC_WRITE, true, true, 0, ""},
        {TRUNCATE_EXISTING, GENERIC_READ, true, false, ERROR_INVALID_PARAMETER, "abc"},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        // A new folder for each case keeps a file made by one disposition from being found by the
        // next.
        TempDir dir;
        std::string path = dir.file("f.dat");
        if (c.exists)
            WriteFileBytes(path, "abc");
        // A marker no case expects. Rows with error 0 then prove that a successful open resets the
        // last error, and not merely that it was 0 beforehand.
        SetLastError(12345);
        HANDLE h = CreateFile(path.c_str(), c.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Saved at once, because the checks and CloseHandle that follow may set the last error
        // themselves.
        DWORD err = GetLastError();
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok) << "case " << i;
        EXPECT_EQ(err, c.error) << "case " << i;
        if (h != INVALID_HANDLE_VALUE)
        {
            EXPECT_TRUE(CloseHandle(h));
        }
        // An empty string and nullptr differ here: "" demands an existing file of no bytes,
        // nullptr demands that no file was made.
        if (c.after)
            EXPECT_EQ(ReadFileBytes(path), c.after) << "case " << i;
        else
            EXPECT_EQ(access(path.c_str(), F_OK), -1) << "case " << i;
        ++i;
    }
}

TEST(File, OpenErrors)
{
    TempDir dir;
    // OPEN_EXISTING never creates anything, so a wrong path cannot leave a file behind that would
    // change the next check.
    auto open = [](const std::string& p) {
        return CreateFile(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    };
    // The missing part is the folder, not the file, and the error has to tell the two apart:
    // ERROR_PATH_NOT_FOUND here against ERROR_FILE_NOT_FOUND for a missing file in an existing
    // folder.
    EXPECT_EQ(open(dir.file("nodir/x")), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(open(dir.path()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_EQ(open(""), INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadFile(INVALID_HANDLE_VALUE, nullptr, 0, nullptr, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    // A handle of another kind is not a file.
    HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // INVALID_FILE_SIZE can also be the low half of a real size, so the error code on the next
    // line is what confirms the refusal.
    EXPECT_EQ(GetFileSize(ev, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    CloseHandle(ev);
}

// Only regular files are opened: a FIFO, a device or a folder is refused at
// once, in every disposition, without waiting for a FIFO's other end and
// without truncating or replacing anything. The alarm ends the test process
// should an open ever block.
TEST(File, SpecialFilesAreRefusedWithoutBlocking)
{
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Target
    {
        const char* name;
        std::string path;
    };
    std::vector<Target> targets = {{"fifo", fifo}, {"folder", dir.path()}};
    struct stat st;
    // The device case is added only where /dev/null really is a character device, so the test
    // still runs in an environment without one.
    if (stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode))
        targets.push_back({"device", "/dev/null"});
    struct Open
    {
        DWORD access;
        DWORD disposition;
    };
    const Open opens[] = {
        {GENERIC_READ, OPEN_EXISTING},
        {GENERIC_READ, OPEN_ALWAYS},
        {GENERIC_WRITE, OPEN_EXISTING},
        {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
        {GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS},
        {GENERIC_WRITE, TRUNCATE_EXISTING},
        {GENERIC_WRITE, CREATE_NEW},
    };
    // A FIFO behaves differently once its other end is held: a plain open that would wait in round
    // 0 would go straight through in round 1. Both rounds have to end in the same refusal.
    for (int withWriter = 0; withWriter < 2; ++withWriter)
    {
        // The FIFO with and without a process at its other end.
        int holder = withWriter ? ::open(fifo.c_str(), O_RDWR | O_NONBLOCK) : -1;
        // Round 0 must have no holder and round 1 must have one. If the helper open failed, round
        // 1 would silently repeat round 0.
        ASSERT_EQ(holder >= 0, withWriter == 1);
        for (const Target& t : targets)
            for (const Open& o : opens)
            {
                // Names the target, disposition, access and round in a failure message, since the
                // same checks run for each combination.
                SCOPED_TRACE(std::string(t.name) + " disposition " + std::to_string(o.disposition) +
                             " access " + std::to_string(o.access) + " writer " + std::to_string(withWriter));
                alarm(20);
                HANDLE h = CreateFile(t.path.c_str(), o.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      o.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
                // Cancels the countdown before the checks, or it would run on and end the process
                // during later work.
                alarm(0);
                EXPECT_EQ(h, INVALID_HANDLE_VALUE);
                // A handle opened against expectation is closed again, because it could hold one
                // end of the FIFO and so change what the remaining combinations see. The error
                // code has a meaning only in the other branch, where the open was refused.
                // CREATE_NEW reports that the name is taken, the other dispositions that access is
                // denied.
                if (h != INVALID_HANDLE_VALUE)
                    CloseHandle(h);
                else
                    EXPECT_EQ(GetLastError(), (DWORD)(o.disposition == CREATE_NEW ? ERROR_FILE_EXISTS
                                                                                 : ERROR_ACCESS_DENIED));
            }
        if (holder >= 0)
            ::close(holder);
    }
    // Checks the kind of the file on disk, as CREATE_ALWAYS might have put a regular file in the
    // FIFO's place and still returned a failure.
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// One handle is carried through the whole test, so each step depends on where the one before left
// the file pointer. Inserting or moving a read, write or seek shifts the offsets expected further
// down.
TEST(File, ReadWriteSeekAndCut)
{
    TempDir dir;
    std::string path = dir.path() + "\\data.bin"; // the system's separator
    HANDLE h = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    // Starts nonzero so that the 0 checked below must have been written by GetFileSize.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);

    // Seeking to 2 and reading three bytes gives "234" and leaves the pointer at 5.
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, 3, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "234");
    // Two bytes back from the end of ten is offset 8. The read asks for 16 bytes and gets the two
    // that remain, "89".
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
    ASSERT_TRUE(ReadFile(h, buf, 16, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "89");
    ASSERT_TRUE(ReadFile(h, buf, 16, &n, nullptr)); // at the end: success, nothing
    EXPECT_EQ(n, 0u);
    // The reads stopped at offset 10, so one step back is 9.
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_CURRENT), 9u);

    // Before the start: refused, the pointer stays.
    EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 9u);

    // The high part: 4 GiB + 5, then back to 4 (a sparse extension).
    LONG hi = 1;
    // The high part makes the target 1 * 2^32 + 5. The low half comes back as the return value and
    // the high half through hi.
    EXPECT_EQ(SetFilePointer(h, 5, &hi, FILE_BEGIN), 5u);
    EXPECT_EQ(hi, 1);
    ASSERT_TRUE(SetEndOfFile(h));
    // The size is split the same way: 5 in the low half and 1 in the high half.
    EXPECT_EQ(GetFileSize(h, &high), 5u);
    EXPECT_EQ(high, 1u);
    // Without a high part the distance stands alone, so this is offset 4 and not 4 GiB + 4. The
    // SetEndOfFile after it cuts the file there.
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 4u);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    // The extension and the cut leave the first four bytes as they were written.
    EXPECT_EQ(ReadFileBytes(dir.file("data.bin")), "0123");
}

TEST(File, AccessModeIsEnforced)
{
    TempDir dir;
    WriteFileBytes(dir.file("r"), "abc");
    HANDLE h = CreateFile(dir.file("r").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A marker value: the refused write has to set the count to 0, so that a caller who looks only
    // at the count does not believe bytes were written.
    DWORD n = 99;
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    // Cutting changes the file just as writing does, so it needs write access too. The pointer is
    // at 0 here, and a cut that went through would empty the file.
    EXPECT_FALSE(SetEndOfFile(h));
    CloseHandle(h);
    EXPECT_EQ(ReadFileBytes(dir.file("r")), "abc");
}

TEST(File, CloseHandleClosesTheDescriptor)
{
    TempDir dir;
    HANDLE h = CreateFile(dir.file("c").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The descriptor number is taken while the handle is open, since it is needed again after the
    // close.
    int fd = FileDescriptor(h);
    ASSERT_GE(fd, 0);
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    EXPECT_TRUE(CloseHandle(h));
    // fcntl fails on a number that is no longer open. Nothing that opens a file may come between
    // CloseHandle and this line, because the system could hand out the same number again.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST(File, PositionalReadAndWrite)
{
    TempDir dir;
    HANDLE h = CreateFile(dir.file("p").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Five bytes written at offset 10 of an empty file give a size of 15 and leave a hole from 0
    // to 9.
    EXPECT_EQ(FileWriteAt(h, "hello", 5, 10), 5);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 0u); // pointer unmoved
    EXPECT_EQ(GetFileSize(h, nullptr), 15u);
    char buf[32];
    EXPECT_EQ(FileReadAt(h, buf, 5, 10), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    // From offset 12 only 15 - 12 = 3 bytes are left, whatever length was asked for.
    EXPECT_EQ(FileReadAt(h, buf, 32, 12), 3); // short at the end
    // Reading beyond the end is not an error: it returns 0, while -1 is kept for failures such as
    // the bad handle below.
    EXPECT_EQ(FileReadAt(h, buf, 32, 100), 0);
    EXPECT_EQ(FileReadAt(h, buf, 3, 0), 3);
    EXPECT_EQ(std::string(buf, 3), std::string(3, '\0')); // the hole reads as zeros
    EXPECT_EQ(FileReadAt(INVALID_HANDLE_VALUE, buf, 1, 0), -1);

    // Another opener cuts the file short: the reader sees short reads, not a
    // fault.
    HANDLE other = CreateFile(dir.file("p").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              TRUNCATE_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // The offset that held "hello" a moment ago now lies past the end, so the read reports 0
    // bytes. The size comes from the file as it is now, not from when h was opened.
    EXPECT_EQ(FileReadAt(h, buf, 5, 10), 0);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(other);
    CloseHandle(h);
}

// The three contents work as labels: AAA, BBB and NEW show which file's bytes ended up under a
// name. The steps build on each other, so their order matters.
TEST(File, DeleteMoveAndCopy)
{
    TempDir dir;
    std::string a = dir.file("a"), b = dir.file("b"), c = dir.file("c");
    WriteFileBytes(a, "AAA");
    WriteFileBytes(b, "BBB");
    // Without the replace flag an existing target stops the move, and the target keeps its own
    // contents.
    EXPECT_FALSE(MoveFileEx(a.c_str(), b.c_str(), 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadFileBytes(b), "BBB");
    EXPECT_TRUE(MoveFileEx(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadFileBytes(b), "AAA");
    EXPECT_EQ(GetFileAttributes(a.c_str()), INVALID_FILE_ATTRIBUTES);
    // The source has been moved away, so the flag does not help. It only allows a target to be
    // replaced.
    EXPECT_FALSE(MoveFileEx(a.c_str(), c.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

    // TRUE as the last argument means fail if the target exists. The first copy passes because c
    // is not there yet.
    EXPECT_TRUE(CopyFile(b.c_str(), c.c_str(), TRUE));
    EXPECT_EQ(ReadFileBytes(c), "AAA");
    // Giving the source new contents makes a refused copy (c still AAA) distinguishable from one
    // that went through (c is NEW).
    WriteFileBytes(b, "NEW");
    EXPECT_FALSE(CopyFile(b.c_str(), c.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadFileBytes(c), "AAA");
    EXPECT_TRUE(CopyFile(b.c_str(), c.c_str(), FALSE));
    EXPECT_EQ(ReadFileBytes(c), "NEW");
    EXPECT_FALSE(CopyFile(dir.file("none").c_str(), c.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(DeleteFile(c.c_str()));
    EXPECT_FALSE(DeleteFile(c.c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // The backslash is a separator here, so the missing part is the folder "no", which gives the
    // path error and not the file error.
    EXPECT_FALSE(DeleteFile(dir.file("no\\such").c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    // No copy leftovers beside the targets.
    EXPECT_EQ(GetFileAttributes(dir.file("b").c_str()), FILE_ATTRIBUTE_NORMAL);
    std::string listing;
    // The move took "a" away and the delete removed "c", so neither name may exist any more.
    for (const char* name : {"a", "c"})
        if (access(dir.file(name).c_str(), F_OK) == 0)
            listing += name;
    EXPECT_EQ(listing, "");
}

TEST(File, FoldersAndAttributes)
{
    TempDir dir;
    std::string sub = dir.file("sub");
    EXPECT_TRUE(CreateDirectory(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectory(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectory(dir.file("x/y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributes(sub.c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    WriteFileBytes(sub + "/f", "x");
    EXPECT_EQ(GetFileAttributes((dir.path() + "\\sub\\f").c_str()), FILE_ATTRIBUTE_NORMAL);
    // Mode 0444 does not stop root from writing, so the read-only result is expected of ordinary
    // users only.
    if (geteuid() != 0)
    {
        chmod((sub + "/f").c_str(), 0444);
        EXPECT_EQ(GetFileAttributes((sub + "/f").c_str()), FILE_ATTRIBUTE_READONLY);
    }
    // The folder still holds "f". Neither call may remove it: RemoveDirectory wants an empty
    // folder, and DeleteFile does not take folders at all.
    EXPECT_FALSE(RemoveDirectory(sub.c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(DeleteFile(sub.c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST(File, TemporaryNames)
{
    TempDir dir;
    // The value is copied into a string because the setenv below may invalidate the pointer that
    // getenv returned.
    std::string saved = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    // Tells an unset variable from one set to an empty string, which saved alone cannot, so the
    // right state can be restored.
    bool had = getenv("TMPDIR") != nullptr;
    setenv("TMPDIR", dir.path().c_str(), 1);
    char buf[MAX_PATH];
    DWORD n = GetTempPath(sizeof buf, buf);
    // The user's private folder under $TMPDIR (see temp_folder_test.cpp).
    std::string priv = dir.path() + "/brindlecove-" + std::to_string(geteuid()) + "/";
    EXPECT_EQ(std::string(buf), priv);
    // On success the count leaves out the terminator; the call with a 3-byte buffer below returns
    // one more, the size a caller has to provide.
    EXPECT_EQ(n, priv.size());
    EXPECT_EQ(GetTempPath(3, buf), priv.size() + 1); // size needed with the terminator
    if (had)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");

    char one[MAX_PATH], two[MAX_PATH];
    // The number 0 asks for a free name and creates the file. That is why the second call, with
    // the same folder and prefix, has to come up with another name.
    UINT u1 = GetTempFileName(dir.path().c_str(), "brindle", 0, one);
    UINT u2 = GetTempFileName(dir.path().c_str(), "brindle", 0, two);
    EXPECT_NE(u1, 0u);
    EXPECT_NE(u2, 0u);
    EXPECT_STRNE(one, two);
    // Only the first three letters of the prefix are used, so "brindle" becomes "bri". rfind with
    // position 0 matches at the start of the text alone.
    EXPECT_EQ(std::string(one).rfind(dir.path() + "/bri", 0), 0u) << one;
    EXPECT_EQ(std::string(one).substr(strlen(one) - 4), ".tmp");
    EXPECT_EQ(access(one, F_OK), 0); // created
    // A given number is returned unchanged and written in upper-case hex, so 0x1F2 with "ab" makes
    // ab1F2.tmp.
    EXPECT_EQ(GetTempFileName(dir.path().c_str(), "ab", 0x1F2, one), 0x1F2u);
    EXPECT_EQ(std::string(one), dir.path() + "/ab1F2.tmp");
    EXPECT_EQ(access(one, F_OK), -1); // a given number creates nothing
}

TEST(File, ModuleFileNameIsTheExecutable)
{
    char buf[MAX_PATH * 4];
    DWORD n = GetModuleFileName(nullptr, buf, sizeof buf);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(n, strlen(buf));
    std::string exe(buf);
    // Ties the test to the name of its executable: renaming the build target means changing this
    // text too.
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "platform_file_test");
    // The program folder keeps its final '/', so a file name can be appended directly.
    EXPECT_EQ(GetProgramFolder(), exe.substr(0, exe.rfind('/') + 1));

    char small[5];
    // Five bytes hold four characters and the terminator. A return value equal to the buffer size,
    // together with the error, marks the name as cut.
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), exe.substr(0, 4));
}

TEST(File, ReadWholeFileBounds)
{
    TempDir dir;
    std::string f = dir.file("w");
    WriteFileBytes(f, std::string(100, 'x'));
    std::string out;
    EXPECT_TRUE(ReadWholeFile(f, &out));
    EXPECT_EQ(out.size(), 100u);
    // The limit is inclusive: 100 bytes pass with a limit of 100 and fail with 99.
    EXPECT_TRUE(ReadWholeFile(f, &out, 100));
    EXPECT_FALSE(ReadWholeFile(f, &out, 99));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_TOO_LARGE);
    // out still held the 100 bytes of the read before, so being empty now shows that a refused
    // read clears it.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(ReadWholeFile(dir.file("none"), &out));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // A FIFO is refused at once, not waited on.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(ReadWholeFile(dir.file("fifo"), &out));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_FALSE(ReadWholeFile(dir.path(), &out));
}
