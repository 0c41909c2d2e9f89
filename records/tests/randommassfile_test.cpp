// The container file: golden layouts, a model-based random run against a
// std::map, and damaged files.
#include "records/RandomMassFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "tests/support/TestSupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace
{
// An independent reading of the file's bytes, so the layout is checked
// against the format and not against the class's own decoder.
struct Slot
{
    // The fields stand in on-disk order, six little-endian 32-bit values making 24 bytes. The
    // offset counts from the start of the file, packed is the compressed size, length the size
    // after inflating, and alloc the room reserved for the block.
    uint32_t key, offset, packed, length, alloc, time;
};
struct Layout
{
    // The total and fileSize are kept apart on purpose: one is what the header claims, the other
    // what the disk holds, and a valid container needs them equal.
    uint16_t magic, reserved, slots, dirEnd;
    uint32_t total;
    uint16_t user1, user2;
    // May hold fewer entries than the slot count claims, because Parse stops at the first slot
    // that does not fit in the file.
    std::vector<Slot> dir;
    size_t fileSize;
};

uint32_t LE32(const std::string& b, size_t at)
{
    // Each byte goes through uint8_t first. Where char is signed, a byte such as 0xC0 would
    // otherwise widen to 0xFFFFFFC0 and spoil the higher bytes.
    return (uint32_t)(uint8_t)b[at] | (uint32_t)(uint8_t)b[at + 1] << 8 |
           (uint32_t)(uint8_t)b[at + 2] << 16 | (uint32_t)(uint8_t)b[at + 3] << 24;
}
uint16_t LE16(const std::string& b, size_t at)
{
    return (uint16_t)((uint8_t)b[at] | (uint8_t)b[at + 1] << 8);
}
// Overwrites four bytes in place and never extends the string, so the caller must make sure that
// at + 3 lies inside it.
void Put32(std::string& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = (char)(v >> (8 * i));
}
void Put16(std::string& b, size_t at, uint16_t v)
{
    b[at] = (char)v;
    b[at + 1] = (char)(v >> 8);
}

// Copes with damaged files as well: below 80 bytes only fileSize is set and the rest stays zero,
// so a test that indexes dir must first know that the slots are there.
Layout Parse(const std::string& path)
{
    std::string b = ReadFileBytes(path);
    Layout l{};
    l.fileSize = b.size();
    if (b.size() < 80)
        return l;
    l.magic = LE16(b, 0);
    l.reserved = LE16(b, 2);
    l.slots = LE16(b, 4);
    l.dirEnd = LE16(b, 6);
    l.total = LE32(b, 8);
    l.user1 = LE16(b, 12);
    l.user2 = LE16(b, 46);
    for (size_t i = 0; i < l.slots && 80 + 24 * (i + 1) <= b.size(); ++i)
    {
        size_t at = 80 + 24 * i;
        l.dir.push_back({LE32(b, at), LE32(b, at + 4), LE32(b, at + 8), LE32(b, at + 12),
                         LE32(b, at + 16), LE32(b, at + 20)});
    }
    return l;
}

// Builds a repeating run of seven characters, so Text(10) is "abcdefgabc". It compresses well,
// which keeps short texts within one 64-byte block, and different fill letters tell the blocks of
// different keys apart.
std::string Text(size_t n, char fill = 'a')
{
    std::string s(n, fill);
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)(fill + i % 7);
    return s;
}

BOOL Put(CRandomMassFile& f, DWORD key, const std::string& data)
{
    return f.WriteRandomMass(key, reinterpret_cast<const BYTE*>(data.data()), (LONG)data.size());
}

// Reads in two calls: a null buffer asks for the room needed, then the data is fetched. The two
// marker strings let one string comparison cover a missing key, a failed read and wrong data.
std::string Get(CRandomMassFile& f, DWORD key)
{
    LONG needed = f.ReadRandomMass(key, NULL, 0, NULL);
    if (needed < 0)
        return "<absent>";
    std::vector<BYTE> buf((size_t)needed);
    // The room asked for is larger than the data, so a good read returns less than needed. A block
    // that fails to inflate returns needed itself, which is why got >= needed counts as a failure.
    LONG got = f.ReadRandomMass(key, buf.data(), needed, NULL);
    if (got < 0 || got >= needed)
        return "<unreadable>";
    return std::string(reinterpret_cast<const char*>(buf.data()), (size_t)got);
}

// The using-declaration makes MoveRandomMass public here, so that MoveHandlesOverlapBothWays can
// call it directly with offsets of its own choice.
struct TestMass : CRandomMassFile
{
    using CRandomMassFile::MoveRandomMass;
};

class MassFile : public ::testing::Test
{
protected:
    // The order of the members matters: path is built from dir, and f, declared last, is destroyed
    // first, while the directory object still exists.
    TempDir dir;
    std::string path = dir.file("mass.dat");
    CRandomMassFile f;
    // Only the name is set here. The file comes into being with the first Open or write, so a test
    // may also put its own bytes at the path beforehand.
    void SetUp() override { f.SetFilename(path.c_str()); }
};
} // namespace

TEST(MassFileFormat, StructureSizes)
{
    // These sizes and offsets are the file format itself. The user texts take 32 bytes each, at 14
    // to 45 and 48 to 79, which ends the header at exactly 80; padding or a reordered field would
    // make existing files unreadable.
    EXPECT_EQ(sizeof(tagRANDOMMASSHEADER), 80u);
    EXPECT_EQ(sizeof(tagRANDOMMASSSLOT), 24u);
    EXPECT_EQ(offsetof(tagRANDOMMASSHEADER, dwTotal), 8u);
    EXPECT_EQ(offsetof(tagRANDOMMASSHEADER, wUserLen1), 12u);
    EXPECT_EQ(offsetof(tagRANDOMMASSHEADER, byUser1), 14u);
    EXPECT_EQ(offsetof(tagRANDOMMASSHEADER, wUserLen2), 46u);
    EXPECT_EQ(offsetof(tagRANDOMMASSHEADER, byUser2), 48u);
}

TEST_F(MassFile, FreshContainerIsEightyBytes)
{
    ASSERT_TRUE(f.Open());
    std::string b = ReadFileBytes(path);
    ASSERT_EQ(b.size(), 80u);
    // Little-endian fields: magic 0x5241, reserved 0, no slots, directory end 0x50 = 80 and total
    // size 80. With no slots the directory ends right where the header does.
    EXPECT_EQ(testsupport::Hex(b.substr(0, 12)), "41 52 00 00 00 00 50 00 50 00 00 00");
    EXPECT_EQ(b.substr(12), std::string(68, '\0'));
    EXPECT_TRUE(CRandomMassFile::IsRandomMassFile(path.c_str()));
    EXPECT_EQ(f.FindKeywordIndex(1), -1);
    EXPECT_EQ(f.GetRandomMassKeyword(0), 0u);
    EXPECT_EQ(f.ReadRandomMass(1, NULL, 0, NULL), -1);
}

// The directory grows eight slots at a time, so the first write puts its end at 80 + 8 * 24 = 272,
// and the first block starts there.
TEST_F(MassFile, FirstWriteMakesEightSlotsAndBlockAt272)
{
    ASSERT_TRUE(Put(f, 7, "x"));
    Layout l = Parse(path);
    EXPECT_EQ(l.magic, 0x5241);
    EXPECT_EQ(l.slots, 8);
    EXPECT_EQ(l.dirEnd, 272);
    ASSERT_EQ(l.dir.size(), 8u);
    const Slot& s = l.dir[0];
    EXPECT_EQ(s.key, 7u);
    EXPECT_EQ(s.offset, 272u);
    EXPECT_EQ(s.length, 1u);
    EXPECT_EQ(s.alloc, 64u); // a 1-byte block: 64-byte buffer, allocation 64
    EXPECT_GT(s.packed, 0u);
    EXPECT_LE(s.packed, 64u);
    EXPECT_EQ(l.total, 272u + 64u);
    EXPECT_EQ(l.fileSize, 272u + 64u);
    // The slot is stamped with the wall clock, so a few seconds of slack are allowed between the
    // write and this check.
    EXPECT_LE(std::abs((long)s.time - (long)time(nullptr)), 5);
    for (size_t i = 1; i < 8; ++i)
        EXPECT_EQ(l.dir[i].key, 0u);

    // The block is a zlib stream of the data.
    std::string b = ReadFileBytes(path);
    Bytef out[16];
    uLongf n = sizeof(out);
    // The packed field, not alloc, gives the length of the stream; the rest of the 64-byte
    // allocation is no part of it. The variable n goes in as the room in out and comes back as the
    // inflated size.
    ASSERT_EQ(uncompress(out, &n, reinterpret_cast<const Bytef*>(b.data()) + 272, s.packed), Z_OK);
    EXPECT_EQ(std::string((char*)out, n), "x");

    LONG t = 0;
    EXPECT_EQ(f.ReadRandomMass(7, &t), CString("x"));
    EXPECT_EQ((DWORD)t, s.time);
}

TEST_F(MassFile, ReplaceKeepsOffsetsOrMovesToEnd)
{
    ASSERT_TRUE(Put(f, 1, Text(10)));
    ASSERT_TRUE(Put(f, 2, Text(10)));
    ASSERT_TRUE(Put(f, 3, Text(10)));
    Layout before = Parse(path);
    // Each of these texts compresses into a single 64-byte allocation, so the blocks follow each
    // other at 272, 336 and 400.
    EXPECT_EQ(before.dir[0].offset, 272u);
    EXPECT_EQ(before.dir[1].offset, 336u);
    EXPECT_EQ(before.dir[2].offset, 400u);

    // Same allocation: in place, nothing moves.
    ASSERT_TRUE(Put(f, 2, Text(12, 'k')));
    Layout same = Parse(path);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(same.dir[i].offset, before.dir[i].offset);
    EXPECT_EQ(same.total, before.total);

    // Larger allocation with a block behind it: that block moves down, the
    // replaced block goes to the end.
    std::string big;
    // Random letters carry about 4.7 bits each, so 300 of them need some 176 bytes however well
    // they are packed. That is sure to outgrow the 64-byte allocation.
    std::mt19937 rng(1);
    for (int i = 0; i < 300; ++i)
        big += (char)('a' + rng() % 26);
    ASSERT_TRUE(Put(f, 2, big));
    Layout l = Parse(path);
    EXPECT_EQ(l.dir[0].offset, 272u);
    // Block 3 slides from 400 to 336 into the 64 bytes given up by block 2, whose new block then
    // starts at 272 + 64 + 64 = 400. The slots keep their places in the directory; only the
    // offsets change.
    EXPECT_EQ(l.dir[2].offset, 336u);
    EXPECT_EQ(l.dir[1].offset, 400u);
    EXPECT_EQ(l.dir[1].alloc % 64, 0u);
    EXPECT_GT(l.dir[1].alloc, 64u);
    EXPECT_EQ(l.total, 400u + l.dir[1].alloc);
    EXPECT_EQ(Get(f, 1), Text(10));
    EXPECT_EQ(Get(f, 2), big);
    EXPECT_EQ(Get(f, 3), Text(10));

    // The last block grows in place.
    std::string bigger = big + big + "tail";
    ASSERT_TRUE(Put(f, 2, bigger));
    EXPECT_EQ(Parse(path).dir[1].offset, 400u);
    EXPECT_EQ(Get(f, 2), bigger);
}

TEST_F(MassFile, RemoveOnlyBlockThenReuseSlot)
{
    ASSERT_TRUE(Put(f, 5, Text(100)));
    size_t size = Parse(path).fileSize;
    f.RemoveRandomMass(5);
    Layout l = Parse(path);
    EXPECT_EQ(l.fileSize, size); // the file never shrinks
    EXPECT_EQ(l.total, size);
    // A removed slot is marked 0xFFFFFFFF and not 0, because key 0 ends the list and would hide
    // the slots behind it.
    EXPECT_EQ(l.dir[0].key, 0xFFFFFFFFu);
    EXPECT_EQ(f.FindKeywordIndex(5), -1);
    EXPECT_EQ(f.GetRandomMassKeyword(0), 0xFFFFFFFFu);
    // Since a valid container needs its total to equal the file size, a removal that leaves the
    // file long must leave the total alone too.
    EXPECT_TRUE(CRandomMassFile::IsRandomMassFile(path.c_str()));

    ASSERT_TRUE(Put(f, 6, "abc"));
    l = Parse(path);
    // The removed slot is taken before a fresh one, so slot 1 stays 0, and with no live block left
    // the new one starts at the directory's end again.
    EXPECT_EQ(l.dir[0].key, 6u);
    EXPECT_EQ(l.dir[0].offset, 272u);
    EXPECT_EQ(l.dir[1].key, 0u);
    EXPECT_EQ(Get(f, 6), "abc");
}

TEST_F(MassFile, RemoveClosesTheGap)
{
    for (DWORD k = 1; k <= 4; ++k)
        ASSERT_TRUE(Put(f, k, Text(20 * k, (char)('a' + k))));
    f.RemoveRandomMass(2);
    Layout l = Parse(path);
    EXPECT_EQ(l.dir[1].key, 0xFFFFFFFFu);
    EXPECT_EQ(l.dir[0].offset, 272u);
    // Block 3 now follows block 1 directly, although the removed slot still stands between them in
    // the directory. Offsets follow the live blocks, not the slot numbers.
    EXPECT_EQ(l.dir[2].offset, 272u + l.dir[0].alloc);
    EXPECT_EQ(l.dir[3].offset, l.dir[2].offset + l.dir[2].alloc);
    for (DWORD k : {1u, 3u, 4u})
        EXPECT_EQ(Get(f, k), Text(20 * k, (char)('a' + k)));
    EXPECT_EQ(Get(f, 2), "<absent>");
}

// Eight more slots take 8 * 24 = 192 bytes, so the directory's end goes from 272 to 464 and each
// block already stored must move up by 192 before the new slots can be written where the first
// blocks were.
TEST_F(MassFile, NinthKeyGrowsDirectoryAndMovesBlocksUp)
{
    for (DWORD k = 1; k <= 8; ++k)
        ASSERT_TRUE(Put(f, k, Text(5)));
    Layout before = Parse(path);
    ASSERT_EQ(before.slots, 8);
    ASSERT_TRUE(Put(f, 9, Text(5)));
    Layout l = Parse(path);
    EXPECT_EQ(l.slots, 16);
    EXPECT_EQ(l.dirEnd, 80 + 24 * 16);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(l.dir[i].offset, before.dir[i].offset + 192);
    EXPECT_EQ(l.dir[8].key, 9u);
    EXPECT_EQ(l.dir[8].offset, l.dir[7].offset + l.dir[7].alloc);
    for (int i = 9; i < 16; ++i)
        EXPECT_EQ(l.dir[i].key, 0u);
    EXPECT_EQ(l.total, l.fileSize);
    for (DWORD k = 1; k <= 9; ++k)
        EXPECT_EQ(Get(f, k), Text(5));
}

TEST_F(MassFile, ReadSizesAndTerminator)
{
    ASSERT_TRUE(Put(f, 3, "0123456789"));
    // The size reported for 10 bytes of data is 16, more than the data and its terminator. Callers
    // compare the later result with this figure to detect a failed read.
    EXPECT_EQ(f.ReadRandomMass(3, NULL, 0, NULL), 16);
    // Fifteen bytes would hold the ten and a terminator, yet the call is refused: the room is
    // compared with the reported 16, not with the data length.
    BYTE small[15];
    memset(small, 0xCC, sizeof(small));
    EXPECT_EQ(f.ReadRandomMass(3, small, sizeof(small), NULL), 16);
    EXPECT_EQ(small[0], 0xCC) << "a buffer too small is not written";
    BYTE buf[17];
    // The 17th byte is a guard just past the 16 bytes the call is told about.
    memset(buf, 0xCC, sizeof(buf));
    EXPECT_EQ(f.ReadRandomMass(3, buf, 16, NULL), 10);
    EXPECT_EQ(std::string((char*)buf, 10), "0123456789");
    EXPECT_EQ(buf[10], 0);
    EXPECT_EQ(buf[16], 0xCC);
    // Size <= 0: the caller vouches for the room.
    EXPECT_EQ(f.ReadRandomMass(3, buf, 0, NULL), 10);
    // Text form stops at the first NUL.
    ASSERT_TRUE(f.WriteRandomMass(4, (const BYTE*)"ab\0cd", 5));
    EXPECT_EQ(f.ReadRandomMass(4), CString("ab"));
}

TEST_F(MassFile, HighlyCompressibleBlock)
{
    // Four MiB of zeros come close to deflate's limit of about 1032 to 1. The length check that
    // turns away impossible lengths must still let such a genuine block through.
    std::string zeros(4 << 20, '\0');
    zeros += "end";
    ASSERT_TRUE(Put(f, 1, zeros));
    Layout l = Parse(path);
    EXPECT_LT(l.dir[0].packed * 500u, zeros.size());
    EXPECT_EQ(Get(f, 1), zeros);
}

TEST_F(MassFile, InvalidKeysAndArguments)
{
    const BYTE d[] = {1, 2, 3};
    // Keys 0 and 0xFFFFFFFF mark the end of the list and a removed slot, so storing data under
    // either would corrupt the meaning of the directory.
    EXPECT_FALSE(f.WriteRandomMass(0, d, 3));
    EXPECT_FALSE(f.WriteRandomMass(0xFFFFFFFF, d, 3));
    EXPECT_FALSE(f.WriteRandomMass(1, d, 0));
    EXPECT_FALSE(f.WriteRandomMass(1, d, -5));
    EXPECT_EQ(f.FindKeywordIndex(0), -1);
    EXPECT_EQ(f.FindKeywordIndex(0xFFFFFFFF), -1);
    EXPECT_EQ(f.ReadRandomMass(0, NULL, 0, NULL), -1);
    // Zero is the answer for an index outside the directory as well as for an unused slot, so the
    // result alone cannot tell the two apart.
    EXPECT_EQ(f.GetRandomMassKeyword(-1), 0u);
    EXPECT_EQ(f.GetRandomMassKeyword(8), 0u);

    // An object that was never given a filename must fail in each call without creating anything.
    CRandomMassFile none;
    EXPECT_FALSE(none.Open());
    EXPECT_FALSE(Put(none, 1, "x"));
    EXPECT_EQ(none.ReadRandomMass(1), CString(""));
    EXPECT_FALSE(CRandomMassFile::IsRandomMassFile(""));
    EXPECT_FALSE(CRandomMassFile::IsRandomMassFile(NULL));
    EXPECT_FALSE(CRandomMassFile::IsRandomMassFile(dir.file("missing").c_str()));
}

TEST_F(MassFile, IncompressibleDataBeyondTheBufferIsRefused)
{
    ASSERT_TRUE(Put(f, 1, "keep"));
    std::string before = ReadFileBytes(path);
    // Random bytes do not compress; 1024 bytes get a 1088-byte buffer, which
    // holds them, while 1020 bytes get 1024 bytes and do not fit.
    std::mt19937 rng(7);
    std::string noise(1020, 0);
    for (auto& c : noise)
        c = (char)rng();
    // zlib adds about 11 bytes around data it cannot compress: 1020 + 11 = 1031 exceeds the
    // 1024-byte buffer, while 1024 + 11 = 1035 fits into 1088. The refusal must come before the
    // file is touched, as the byte comparison shows.
    EXPECT_FALSE(Put(f, 2, noise));
    EXPECT_EQ(ReadFileBytes(path), before);
    noise.resize(1024, 'q');
    EXPECT_TRUE(Put(f, 2, noise));
    EXPECT_EQ(Get(f, 2), noise);
}

TEST_F(MassFile, UserTexts)
{
    char t1[128], t2[128];
    // Filled with a non-zero byte, so an empty string afterwards proves that the call wrote the
    // terminator itself.
    memset(t1, 'z', sizeof(t1));
    memset(t2, 'z', sizeof(t2));
    ASSERT_TRUE(f.GetUserInfo(t1, t2));
    EXPECT_STREQ(t1, ""); // emptied even when nothing is stored
    EXPECT_STREQ(t2, "");

    EXPECT_TRUE(f.SetUserInfo("alpha", "用户"));
    ASSERT_TRUE(f.GetUserInfo(t1, t2));
    EXPECT_STREQ(t1, "alpha");
    EXPECT_STREQ(t2, "用户");
    Layout l = Parse(path);
    EXPECT_GT(l.user1, 0);
    // The length counts the compressed bytes in the field, so what limits a text is its packed
    // size, not its number of characters.
    EXPECT_LE(l.user1, 32);

    // NULL leaves a text alone; a text too long for its field is refused and
    // the stored one stays.
    EXPECT_FALSE(f.SetUserInfo(NULL, "qwertyuiopasdfghjklzxcvbnm0123456789"));
    ASSERT_TRUE(f.GetUserInfo(t1, t2));
    EXPECT_STREQ(t1, "alpha");
    EXPECT_STREQ(t2, "用户");
    EXPECT_TRUE(f.SetUserInfo("beta", NULL));
    ASSERT_TRUE(f.GetUserInfo(t1, NULL));
    EXPECT_STREQ(t1, "beta");
    // An empty string is stored and clears the text, unlike NULL, which leaves it alone.
    EXPECT_TRUE(f.SetUserInfo("", NULL));
    ASSERT_TRUE(f.GetUserInfo(t1, t2));
    EXPECT_STREQ(t1, "");
    EXPECT_STREQ(t2, "用户");
}

TEST_F(MassFile, MoveHandlesOverlapBothWays)
{
    TestMass m;
    m.SetFilename(path.c_str());
    ASSERT_TRUE(Put(m, 1, Text(40)));
    ASSERT_TRUE(Put(m, 2, Text(40, 'm')));
    std::string b = ReadFileBytes(path);
    std::string blocks = b.substr(272);
    // Up by 100 (overlapping), then down again.
    ASSERT_TRUE(m.MoveRandomMass(272, (DWORD)blocks.size(), 372));
    Layout l = Parse(path);
    EXPECT_EQ(l.total, 372u + blocks.size());
    EXPECT_EQ(l.fileSize, l.total);
    EXPECT_EQ(l.dir[0].offset, 372u);
    EXPECT_EQ(ReadFileBytes(path).substr(372), blocks);
    EXPECT_EQ(Get(m, 2), Text(40, 'm'));
    ASSERT_TRUE(m.MoveRandomMass(372, (DWORD)blocks.size(), 272));
    // Here the length is needed: after the move down the file keeps its larger size, so stale
    // bytes follow the blocks.
    EXPECT_EQ(ReadFileBytes(path).substr(272, blocks.size()), blocks);
    EXPECT_EQ(Parse(path).dir[0].offset, 272u);
    EXPECT_EQ(Get(m, 1), Text(40));
}

// Random put, get, remove and reopen against a std::map; after every step the
// file is a valid, compact container that holds exactly the model.
TEST_F(MassFile, ModelBasedRandomRun)
{
    std::mt19937 rng(20261221);
    // The model holds what each key should read back as. It changes only when the container
    // accepts a change, so a refused write must leave the old value readable.
    std::map<DWORD, std::string> model;
    auto randomData = [&]()
    {
        // One size in four may reach 3000 bytes, the others stay within 200, and about a third of
        // the data is noise. This mixes small blocks, large ones and some that do not fit their
        // buffer.
        size_t n = 1 + rng() % (rng() % 4 == 0 ? 3000 : 200);
        std::string s(n, 0);
        bool noisy = rng() % 3 == 0;
        for (size_t i = 0; i < n; ++i)
            s[i] = noisy ? (char)rng() : (char)('a' + (i / (1 + rng() % 8)) % 5);
        return s;
    };
    // Predicts whether a write is accepted. The buffer is the length rounded up to 4, plus 4,
    // rounded up to 64: 1020 gives 1024, and 1024 gives 1088. The prediction uses zlib's default
    // level, so changing the compression level or the buffer size in the class means changing this
    // too.
    auto fits = [](const std::string& s)
    {
        size_t buf = (((s.size() + 3) & ~size_t(3)) + 67) / 64 * 64;
        std::vector<Bytef> out(compressBound(s.size()));
        uLongf n = out.size();
        compress(out.data(), &n, (const Bytef*)s.data(), s.size());
        return n <= buf;
    };

    auto check = [&](int step)
    {
        // The assertions in this lambda end only the lambda, not the test, so the caller has to
        // look at HasFatalFailure afterwards.
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_TRUE(CRandomMassFile::IsRandomMassFile(path.c_str()));
        Layout l = Parse(path);
        ASSERT_EQ(l.total, l.fileSize);
        ASSERT_EQ(l.dirEnd, 80 + 24 * l.slots);
        ASSERT_EQ(l.slots % 8, 0);
        // Live blocks: contiguous from the directory end, one per model key.
        std::map<uint32_t, Slot> byOffset;
        size_t live = 0;
        bool ended = false;
        for (const Slot& s : l.dir)
        {
            // Removed slots may stand between live ones, but once a key is 0 each later key must
            // be 0 as well, since a lookup that stops there would miss anything behind it.
            if (s.key == 0)
                ended = true;
            ASSERT_TRUE(!ended || s.key == 0) << "slot after the end of the list";
            if (s.key == 0 || s.key == 0xFFFFFFFF)
                continue;
            ++live;
            ASSERT_TRUE(model.count(s.key));
            // The allocation is the packed size rounded up to 64, with nothing to spare: 64 stays
            // 64 and 65 becomes 128.
            ASSERT_EQ(s.alloc, (s.packed + 63) / 64 * 64);
            ASSERT_EQ(s.length, model[s.key].size());
            byOffset[s.offset] = s;
        }
        ASSERT_EQ(live, model.size());
        // Walks the live blocks in file order. Each must start exactly where the one before it
        // ended, which rules out both gaps and overlaps.
        uint32_t at = l.dirEnd;
        for (auto& [off, s] : byOffset)
        {
            ASSERT_EQ(off, at);
            at += s.alloc;
        }
        // Not an equality: removals and smaller rewrites leave unused bytes at the end, because
        // the file never shrinks.
        ASSERT_LE(at, l.total);
    };

    for (int step = 0; step < 1500; ++step)
    {
        // The small key range makes replacing, removing and missing keys common, and 30 keys are
        // still enough to grow the directory past its first eight slots several times.
        DWORD key = 1 + rng() % 30;
        if (rng() % 50 == 0)
            key = 0x10000 + rng() % 3; // keys outside the small range
        // Out of ten steps about four write, two remove, one closes and three read.
        switch (rng() % 10)
        {
        case 0:
        case 1:
        case 2:
        case 3:
        {
            std::string data = randomData();
            BOOL ok = Put(f, key, data);
            ASSERT_EQ(ok != 0, fits(data)) << "step " << step;
            if (ok)
                model[key] = data;
            break;
        }
        case 4:
        case 5:
            f.RemoveRandomMass(key);
            model.erase(key);
            break;
        case 6:
            f.Close();
            // Half the time the name is not set again, so the next call has to reopen the file
            // from the name the object still holds.
            if (rng() % 2)
                f.SetFilename(path.c_str());
            break;
        default:
        {
            auto it = model.find(key);
            ASSERT_EQ(Get(f, key), it == model.end() ? "<absent>" : it->second) << "step " << step;
            ASSERT_EQ(f.FindKeywordIndex(key) >= 0, it != model.end());
            break;
        }
        }
        // The full check reads every key of the model, so it runs on each 25th step and on the
        // last 19, where damage has had the longest time to build up.
        if (step % 25 == 0 || step > 1480)
        {
            check(step);
            if (HasFatalFailure())
                return;
            for (auto& [k, v] : model)
                ASSERT_EQ(Get(f, k), v) << "step " << step << " key " << k;
        }
    }
}

// Damaged files: each fixture is a sound container with one thing broken.
class MassFileDamage : public MassFile
{
protected:
    // A container of three blocks (keys 1..3), closed.
    std::string Build()
    {
        // The object is closed before the unlink so that it lets go of the old file and the first
        // Put creates a new one. It is closed again at the end so that a test may rewrite the file
        // and have it read afresh.
        f.Close();
        unlink(path.c_str());
        EXPECT_TRUE(Put(f, 1, Text(30)));
        EXPECT_TRUE(Put(f, 2, Text(30, 'p')));
        EXPECT_TRUE(Put(f, 3, Text(30, 'r')));
        EXPECT_TRUE(f.SetUserInfo("one", "two"));
        f.Close();
        return ReadFileBytes(path);
    }
};

TEST_F(MassFileDamage, InvalidHeadersAreNotContainers)
{
    struct Case
    {
        const char* name;
        void (*damage)(std::string&);
    };
    const Case cases[] = {
        {"79 bytes", [](std::string& b) { b.resize(79); }},
        {"bad magic", [](std::string& b) { Put16(b, 0, 0x5242); }},
        {"truncated below total", [](std::string& b) { b.resize(b.size() - 1); }},
        {"grown past total", [](std::string& b) { b += '\0'; }},
        {"directory end mismatch", [](std::string& b) { Put16(b, 6, 80 + 24 * 7); }},
        {"directory past the end",
         [](std::string& b)
         {
             // The sound file is 464 bytes long, exactly 80 + 24 * 16, so a 16-slot directory
             // would just fit. Cutting it to 300 with a matching total leaves the directory's end
             // as the only thing wrong.
             b.resize(300);
             Put32(b, 8, 300);
             Put16(b, 4, 16);
             Put16(b, 6, 80 + 24 * 16);
         }},
        // 2728 slots: 80 + 24 * 2728 wraps the 16-bit field to 16.
        {"wrapped directory end",
         [](std::string& b)
         {
             Put16(b, 4, 2728);
             Put16(b, 6, (uint16_t)(80 + 24 * 2728));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string b = Build();
        c.damage(b);
        WriteFileBytes(path, b);
        EXPECT_FALSE(CRandomMassFile::IsRandomMassFile(path.c_str()));
        // Opening replaces it with an empty container.
        ASSERT_TRUE(f.Open());
        EXPECT_EQ(ReadFileBytes(path).size(), 80u);
        EXPECT_EQ(Get(f, 1), "<absent>");
        f.Close();
    }
}

TEST_F(MassFileDamage, DamagedSlotsReadAsAbsentAndAreNeverWrittenThrough)
{
    struct Case
    {
        const char* name;
        void (*damage)(std::string&); // damages slot 1 (key 2)
    };
    // Must stay a const built from constants: the lambdas below use it without a capture, and only
    // lambdas without captures convert to the plain function pointer in Case.
    const size_t s1 = 80 + 24; // slot 1
    const Case cases[] = {
        {"offset inside the directory", [](std::string& b) { Put32(b, s1 + 4, 100); }},
        {"offset zero", [](std::string& b) { Put32(b, s1 + 4, 0); }},
        {"block past the total size", [](std::string& b) { Put32(b, s1 + 4, (uint32_t)b.size()); }},
        {"allocation past the total size", [](std::string& b) { Put32(b, s1 + 16, 0xFFFFFFC0); }},
        {"offset wraps with allocation",
         [](std::string& b)
         {
             // In 32 bits 0xFFFFFFC0 + 0x80 wraps to 0x40, which looks well inside the file. The
             // end of the block has to be checked in a way that cannot wrap.
             Put32(b, s1 + 4, 0xFFFFFFC0);
             Put32(b, s1 + 16, 0x80);
         }},
        {"compressed length past allocation", [](std::string& b) { Put32(b, s1 + 8, 65); }},
        {"length beyond what the stream can hold",
         [](std::string& b) { Put32(b, s1 + 12, 0x7FFFFFFF); }},
        {"length above the deflate ratio", [](std::string& b) { Put32(b, s1 + 12, 1032 * 64); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string b = Build();
        c.damage(b);
        WriteFileBytes(path, b);
        ASSERT_TRUE(CRandomMassFile::IsRandomMassFile(path.c_str()));
        EXPECT_EQ(f.ReadRandomMass(2, NULL, 0, NULL), -1);
        EXPECT_EQ(f.ReadRandomMass(2), CString(""));
        EXPECT_EQ(f.FindKeywordIndex(2), -1);
        // A damaged slot is reported just like a removed one, so a caller who lists the keys by
        // index skips it in the same way.
        EXPECT_EQ(f.GetRandomMassKeyword(1), 0xFFFFFFFFu);
        EXPECT_EQ(Get(f, 1), Text(30));
        EXPECT_EQ(Get(f, 3), Text(30, 'r'));
        // Removing it and writing others never goes through the bad slot:
        // it is taken as a removed slot and reused.
        f.RemoveRandomMass(2);
        EXPECT_EQ(ReadFileBytes(path), b);
        ASSERT_TRUE(Put(f, 4, Text(200, 'w')));
        ASSERT_TRUE(Put(f, 3, Text(300, 'v')));
        Layout l = Parse(path);
        EXPECT_EQ(l.dir[1].key, 4u);
        // Key 4 takes over the damaged slot 1 but gets a newly computed offset, behind block 1,
        // and not the bad value the slot held.
        EXPECT_GE(l.dir[1].offset, 272u + 64u);
        EXPECT_EQ(l.total, l.fileSize);
        EXPECT_EQ(Get(f, 1), Text(30));
        EXPECT_EQ(Get(f, 3), Text(300, 'v'));
        EXPECT_EQ(Get(f, 4), Text(200, 'w'));
        // The key can be written afresh.
        ASSERT_TRUE(Put(f, 2, "again"));
        EXPECT_EQ(Get(f, 2), "again");
        f.Close();
    }
}

// A slot whose block overlaps another live slot's block: the damaged one
// (its block no longer inflates) is taken as removed; when both blocks
// still read whole, the change is refused. Either way no other key's
// block is written over, and every other key stays readable.
TEST_F(MassFileDamage, OverlappingSlotsNeverLoseAnotherBlock)
{
    const size_t s0 = 80, s1 = 80 + 24, s2 = 80 + 48; // keys 1, 2, 3
    struct Case
    {
        const char* name;
        void (*damage)(std::string&);
        bool key2Readable; // its own block still reads whole
    };
    // Each sound block has 64 bytes, so the grown allocations still end within the file: 336 + 128
    // = 464 and 272 + 192 = 464. Range checks alone therefore pass, and only comparing the slots
    // with each other shows the overlap.
    const Case cases[] = {
        {"offset inside the block before",
         [](std::string& b) { Put32(b, s1 + 4, LE32(b, s0 + 4) + 8); }, false},
        {"offset of the block after", [](std::string& b) { Put32(b, s1 + 4, LE32(b, s2 + 4)); }, false},
        {"offset inside the block after",
         [](std::string& b) { Put32(b, s1 + 4, LE32(b, s2 + 4) + 4); }, false},
        {"allocation over the block after",
         [](std::string& b) { Put32(b, s1 + 16, LE32(b, s1 + 16) + 64); }, true},
        {"block before grown over this one",
         [](std::string& b) { Put32(b, s0 + 16, LE32(b, s0 + 16) + 128); }, true},
    };
    struct Op
    {
        const char* name;
        BOOL (*run)(CRandomMassFile&);
        DWORD key; // the key it changes
    };
    const Op ops[] = {
        {"rewrite 2 larger", [](CRandomMassFile& m) { return Put(m, 2, Text(900, 'k')); }, 2},
        {"rewrite 2 same size", [](CRandomMassFile& m) { return Put(m, 2, Text(30, 'q')); }, 2},
        {"remove 2",
         [](CRandomMassFile& m)
         {
             // A removal's outcome is not looked at, so TRUE is returned and the refused-write
             // comparison is skipped. The cast gives the lambda the exact return type that the
             // function pointer needs.
             m.RemoveRandomMass(2);
             return (BOOL)TRUE;
         },
         2},
        {"rewrite 1 larger", [](CRandomMassFile& m) { return Put(m, 1, Text(900, 'm')); }, 1},
        {"write 4", [](CRandomMassFile& m) { return Put(m, 4, Text(500, 'n')); }, 4},
    };
    // Indexed by key, so entry 0 is only a filler.
    const std::string before[] = {"", Text(30), Text(30, 'p'), Text(30, 'r')};
    for (const Case& c : cases)
        for (const Op& op : ops)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + op.name);
            std::string b = Build();
            c.damage(b);
            WriteFileBytes(path, b);
            ASSERT_TRUE(CRandomMassFile::IsRandomMassFile(path.c_str()));
            // Confirms the starting point first: a key that was already unreadable after the
            // damage would otherwise look as if the change had lost it.
            for (DWORD k = 1; k <= 3; ++k)
                if (k != 2 || c.key2Readable)
                    ASSERT_EQ(Get(f, k), before[k]) << "before, key " << k;
            const BOOL ok = op.run(f);
            // Closing makes the reads below reopen the file, so they judge what is on disk and not
            // what the object remembers.
            f.Close();
            ASSERT_TRUE(CRandomMassFile::IsRandomMassFile(path.c_str()));
            for (DWORD k = 1; k <= 3; ++k)
            {
                if (k == op.key || (k == 2 && !c.key2Readable))
                    continue;
                EXPECT_EQ(Get(f, k), before[k]) << "after, key " << k;
            }
            if (!ok)
                EXPECT_EQ(ReadFileBytes(path), b) << "a refused write changes nothing";
            else if (op.key == 4)
                EXPECT_EQ(Get(f, 4), Text(500, 'n'));
            f.Close();
        }
}

// Many randomly damaged directories, each followed by one change: a block
// that read whole before the change and was not its target still reads
// whole and the same after it.
TEST_F(MassFileDamage, RandomDamageNeverLosesAnIntactBlock)
{
    std::mt19937 rng(18);
    const int kKeys = 6;
    std::vector<std::string> data;
    for (int k = 0; k < kKeys; ++k)
        data.push_back(Text(20 + 70 * k, (char)('a' + k)));
    auto build = [&]
    {
        f.Close();
        unlink(path.c_str());
        for (int k = 0; k < kKeys; ++k)
            EXPECT_TRUE(Put(f, (DWORD)k + 1, data[(size_t)k]));
        f.Close();
        return ReadFileBytes(path);
    };
    // Built once and written back with fresh damage in each round, which is why f must be closed
    // at the end of every round.
    const std::string sound = build();
    int lostBefore = 0;
    for (int round = 0; round < 1000; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string b = sound;
        // One or two fields of the directory's slots: offsets and lengths
        // pointed at, into or near another slot's block, or anywhere.
        const int hits = 1 + (int)(rng() % 2);
        for (int h = 0; h < hits; ++h)
        {
            const size_t slot = 80 + 24 * (rng() % kKeys);
            // Picks byte 4, 8, 12 or 16 of the slot. The key and the time stay untouched, so a
            // lookup still finds the slot under its own key.
            const size_t field = 4 + 4 * (rng() % 4); // offset, packed, length, alloc
            const size_t other = 80 + 24 * (rng() % kKeys);
            uint32_t v;
            switch (rng() % 3)
            {
            case 0:
                // Lands within 64 bytes of another slot's block, on either side. The subtraction
                // may wrap below zero, which simply makes one more value far out of range.
                v = LE32(b, other + 4) + (uint32_t)(rng() % 129) - 64;
                break;
            case 1:
                v = LE32(b, slot + field) + (uint32_t)(rng() % 257) - 128;
                break;
            default:
                v = (uint32_t)(rng() % (b.size() + 64));
                break;
            }
            Put32(b, slot + field, v);
        }
        WriteFileBytes(path, b);
        std::vector<bool> intact(kKeys + 1, false);
        // Some hits do no harm, for example an added 0, so what counts as intact is found by
        // reading and not from the fields that were changed.
        for (int k = 1; k <= kKeys; ++k)
            intact[(size_t)k] = Get(f, (DWORD)k) == data[(size_t)k - 1];
        const DWORD target = 1 + rng() % (kKeys + 1); // kKeys + 1 is a new key
        const std::string fresh = Text(10 + rng() % 700, 'z');
        BOOL ok = TRUE;
        if (rng() % 3 == 0)
            f.RemoveRandomMass(target);
        else
            ok = Put(f, target, fresh);
        f.Close();
        ASSERT_TRUE(CRandomMassFile::IsRandomMassFile(path.c_str()));
        // Losses are counted over all rounds and not asserted one by one, so the final figure
        // shows how widespread a failure is.
        for (int k = 1; k <= kKeys; ++k)
            if ((DWORD)k != target && intact[(size_t)k] && Get(f, (DWORD)k) != data[(size_t)k - 1])
                ++lostBefore;
        if (!ok)
            EXPECT_EQ(ReadFileBytes(path), b) << "a refused write changes nothing";
        f.Close();
    }
    EXPECT_EQ(lostBefore, 0) << "intact blocks lost";
}

TEST_F(MassFileDamage, BlocksThatDoNotInflateToTheirLength)
{
    struct Case
    {
        const char* name;
        void (*damage)(std::string&, uint32_t offset);
    };
    const size_t s1 = 80 + 24;
    // These slots look plausible in the directory, so the size query still succeeds and only
    // inflating finds the fault. Byte 5 lies behind zlib's 2-byte header, and cutting 2 bytes
    // takes away part of its 4-byte checksum at the end.
    const Case cases[] = {
        {"stored length one more",
         [](std::string& b, uint32_t) { Put32(b, s1 + 12, LE32(b, s1 + 12) + 1); }},
        {"stored length one less",
         [](std::string& b, uint32_t) { Put32(b, s1 + 12, LE32(b, s1 + 12) - 1); }},
        {"stream corrupted", [](std::string& b, uint32_t off) { b[off + 5] ^= 0x55; }},
        {"compressed length cut",
         [](std::string& b, uint32_t) { Put32(b, s1 + 8, LE32(b, s1 + 8) - 2); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string b = Build();
        c.damage(b, LE32(b, s1 + 4));
        WriteFileBytes(path, b);
        LONG needed = f.ReadRandomMass(2, NULL, 0, NULL);
        ASSERT_GT(needed, 0);
        std::vector<BYTE> buf((size_t)needed, 0xAA);
        // A failed read returns the full size asked for, a value that a good read never reaches,
        // and Get relies on this.
        EXPECT_EQ(f.ReadRandomMass(2, buf.data(), needed, NULL), needed) << "failure";
        EXPECT_EQ(buf[0], 0) << "failed read leaves an empty text";
        EXPECT_EQ(f.ReadRandomMass(2), CString(""));
        EXPECT_EQ(Get(f, 1), Text(30));
        f.Close();
    }
}

TEST_F(MassFileDamage, UserTextLengthsOutsideTheirFields)
{
    std::string b = Build();
    // 33 is one more than the field holds, and 0xFFFF would reach far past the header. Both must
    // give an empty text while the call as a whole still succeeds.
    Put16(b, 12, 33);
    Put16(b, 46, 0xFFFF);
    WriteFileBytes(path, b);
    char t1[128] = "old", t2[128] = "old";
    EXPECT_TRUE(f.GetUserInfo(t1, t2));
    EXPECT_STREQ(t1, "");
    EXPECT_STREQ(t2, "");
    // A field that inflates to a text with no terminator.
    b = Build();
    Bytef z[32];
    uLongf n = sizeof(z);
    // Only the three letters are compressed, without a NUL. The text must be dropped, since
    // copying it as a string would run on past its end.
    ASSERT_EQ(compress(z, &n, (const Bytef*)"abc", 3), Z_OK);
    memcpy(&b[14], z, n);
    Put16(b, 12, (uint16_t)n);
    WriteFileBytes(path, b);
    strcpy(t1, "old");
    EXPECT_TRUE(f.GetUserInfo(t1, t2));
    EXPECT_STREQ(t1, "");
    EXPECT_STREQ(t2, "two");
}

// A FIFO, a device or a folder at the path is not a container: it is
// refused at once (the alarm ends the test process should a call ever wait
// on a FIFO), never replaced by one, and nothing is read or written.
TEST_F(MassFileDamage, SpecialFilesAreRefusedWithoutWaiting)
{
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> paths = {fifo, dir.path()};
    struct stat st;
    if (stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode))
        paths.push_back("/dev/null");
    for (const std::string& p : paths)
    {
        SCOPED_TRACE(p);
        // Armed afresh for each path and cancelled by alarm(0) at the end of the loop body, so
        // that a leftover timer cannot end a later test.
        alarm(20);
        EXPECT_FALSE(CRandomMassFile::IsRandomMassFile(p.c_str()));
        CRandomMassFile m;
        m.SetFilename(p.c_str());
        EXPECT_FALSE(m.Open());
        EXPECT_FALSE(Put(m, 1, "data"));
        EXPECT_EQ(m.ReadRandomMass(1, NULL, 0, NULL), -1);
        EXPECT_EQ(m.FindKeywordIndex(1), -1);
        m.RemoveRandomMass(1);
        EXPECT_FALSE(m.SetUserInfo("a", "b"));
        alarm(0);
    }
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Another process shrinks the file while this object holds it open: every
// operation fails cleanly and the file is not rebuilt behind its back.
TEST_F(MassFileDamage, TruncatedWhileOpen)
{
    // The cuts leave nothing, half a header, a header without its directory, part of block 1, and
    // blocks 1 and 2 whole. Even in the last case key 1 must not be read, because the file no
    // longer matches its total of 464.
    for (off_t cut : {0, 40, 80, 300, 400})
    {
        SCOPED_TRACE(cut);
        Build();
        ASSERT_TRUE(f.Open());
        // A successful read first makes sure the object is really working on the open file before
        // it is cut.
        ASSERT_EQ(Get(f, 2), Text(30, 'p'));
        ASSERT_EQ(truncate(path.c_str(), cut), 0);
        EXPECT_EQ(f.ReadRandomMass(1), CString(""));
        EXPECT_EQ(f.ReadRandomMass(3, NULL, 0, NULL), -1);
        EXPECT_EQ(f.FindKeywordIndex(3), -1);
        EXPECT_FALSE(Put(f, 9, "new"));
        f.RemoveRandomMass(1);
        char t1[128];
        EXPECT_FALSE(f.GetUserInfo(t1, NULL));
        EXPECT_STREQ(t1, "");
        EXPECT_FALSE(f.SetUserInfo("x", NULL));
        // The size must stay at the cut. Opening a file with a bad header replaces it with an
        // empty container, but an object that already holds the file open must not do so.
        EXPECT_EQ(ReadFileBytes(path).size(), (size_t)cut);
        f.Close();
    }
}

// The directory's end is a 16-bit field: 2720 slots is the last size whose
// next growth does not wrap it. The write that would need more is refused
// and the file stays whole.
TEST_F(MassFileDamage, SlotLimit)
{
    // 2720 slots end at 80 + 24 * 2720 = 65360, which fits into 16 bits; eight more would end at
    // 65552, above 65535. Each key stores its own four bytes, so a mixed-up block would show.
    for (DWORD k = 1; k <= 2720; ++k)
        ASSERT_TRUE(f.WriteRandomMass(k, (const BYTE*)&k, 4)) << k;
    Layout l = Parse(path);
    EXPECT_EQ(l.slots, 2720);
    EXPECT_EQ(l.dirEnd, 80 + 24 * 2720);
    std::string before = ReadFileBytes(path);
    EXPECT_FALSE(f.WriteRandomMass(5000, (const BYTE*)"x", 1));
    EXPECT_EQ(ReadFileBytes(path), before);
    // Replacing and reusing a removed slot still work.
    EXPECT_TRUE(f.WriteRandomMass(7, (const BYTE*)"seven", 5));
    // Freeing one slot is enough for key 5000, refused above, to be accepted, because no growth of
    // the directory is needed.
    f.RemoveRandomMass(100);
    EXPECT_TRUE(f.WriteRandomMass(5000, (const BYTE*)"x", 1));
    f.Close();
    EXPECT_TRUE(CRandomMassFile::IsRandomMassFile(path.c_str()));
    EXPECT_EQ(Get(f, 5000), "x");
    EXPECT_EQ(Get(f, 7), "seven");
    DWORD k = 2720;
    EXPECT_EQ(Get(f, 2720), std::string((const char*)&k, 4));
}
