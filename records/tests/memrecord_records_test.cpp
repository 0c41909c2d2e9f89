// Records and cursor: append, insert, delete, swap, zap; the cursor rules;
// storage slots and pointer stability; copying whole sets.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "records/MemRecord.h"

namespace
{
// A set with one integer column holding 0..n-1.
void Fill(CMemRecord& r, int n)
{
    r.Create("N[N],T[C6]");
    for (int i = 0; i < n; ++i)
    {
        r.Append();
        r.Set(0, (LONG)i);
    }
}

std::vector<LONG> Values(CMemRecord& r)
{
    std::vector<LONG> v;
    for (int i = 0; i < r.GetCount(); ++i)
        v.push_back(r.GetLong(0, i));
    return v;
}

TEST(MemRecordCursor, AppendMovesTheCursorAsAsked)
{
    CMemRecord r;
    Fill(r, 5);
    EXPECT_EQ(r.GetNo(), 4);
    r.Go(3);
    EXPECT_EQ(r.Append(nullptr, false), 3); // cursor kept, record added
    EXPECT_EQ(r.GetCount(), 6);
    r.Go(-1);
    EXPECT_EQ(r.Append(nullptr, false), 6); // no cursor: the new record
    EXPECT_EQ(r.Append(), 7);
    // The new record is zero-filled; with an image, the image is copied.
    EXPECT_EQ(r.GetLong(0), 0);
    std::string img(r.GetDataSize(), '\0');
    img[4] = 9;
    r.Append(img.data());
    EXPECT_EQ(r.GetLong(0), 9);
}

TEST(MemRecordCursor, DeleteMovesACursorPastTheEndBack)
{
    CMemRecord r;
    Fill(r, 3);
    r.GoBottom();
    r.Delete(); // the cursor's record
    EXPECT_EQ(r.GetCount(), 2);
    EXPECT_EQ(r.GetNo(), 1);
    r.Go(0);
    r.Delete(1);
    EXPECT_EQ(r.GetNo(), 0); // keeps its number
    r.Delete(0);
    EXPECT_EQ(r.GetNo(), -1); // the only record gone
    EXPECT_TRUE(r.IsEmpty());
    r.Delete(); // no cursor: nothing
    r.Delete(7);
    EXPECT_EQ(r.GetCount(), 0);
}

TEST(MemRecordCursor, InsertKeepsTheCursorNumber)
{
    CMemRecord r;
    Fill(r, 3);
    r.Go(1);
    r.Insert(nullptr, 3); // at count: nothing (adding at the end is Append)
    EXPECT_EQ(r.GetCount(), 3);
    r.Insert(nullptr, 0);
    EXPECT_EQ((std::vector<LONG>{0, 0, 1, 2}), Values(r));
    EXPECT_EQ(r.GetNo(), 1); // now names the record before the one it named
    EXPECT_EQ(r.GetLong(0), 0);
    r.Go(3);
    std::string img(r.GetDataSize(), '\0');
    img[4] = 7;
    r.Insert(img.data()); // before the cursor
    EXPECT_EQ((std::vector<LONG>{0, 0, 1, 7, 2}), Values(r));
    r.Go(-1);
    r.Insert(img.data()); // no cursor: nothing
    EXPECT_EQ(r.GetCount(), 5);
    CMemRecord empty;
    empty.Create("A[N]");
    empty.Insert(nullptr, 0); // an empty set takes no Insert
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(MemRecordCursor, MovesAndUnlockedReads)
{
    CMemRecord r;
    Fill(r, 4);
    r.GoTop();
    EXPECT_EQ(r.GetNo(), 0);
    EXPECT_FALSE(r.Bof());
    r.Skip(-1);
    EXPECT_TRUE(r.Bof());
    r.GoBottom();
    EXPECT_EQ(r.GetNo(), 3);
    r.Skip();
    EXPECT_TRUE(r.Eof());
    EXPECT_EQ(r.GetData(), nullptr); // cursor out of range: invalid
    r.Go(100);                       // unchecked
    EXPECT_EQ(r.GetNo(), 100);
    EXPECT_EQ(r.GetFCount(), 2);
    EXPECT_EQ(r.GetDataSize(), 4 + 4 + 8);
}

TEST(MemRecordCursor, SwapAndZap)
{
    CMemRecord r;
    Fill(r, 4);
    r.Go(1);
    r.Swap(0, 3);
    EXPECT_EQ((std::vector<LONG>{3, 1, 2, 0}), Values(r));
    EXPECT_EQ(r.GetNo(), 1);
    r.Swap(-1, 2); // negative positions are not the cursor here
    r.Swap(2, 2);
    r.Swap(2, 4);
    EXPECT_EQ((std::vector<LONG>{3, 1, 2, 0}), Values(r));
    r.Sort(0);
    r.Zap();
    EXPECT_EQ(r.GetCount(), 0);
    EXPECT_EQ(r.GetNo(), -1);
    EXPECT_EQ(r.GetFCount(), 2); // layout kept
    r.Append();
    EXPECT_EQ(r.GetCount(), 1);
}

TEST(MemRecordStorage, RecordImagesNeverMove)
{
    CMemRecord r;
    Fill(r, 100);
    std::vector<char*> images;
    for (int i = 0; i < 100; ++i)
        images.push_back(r.GetData(i));
    r.Sort(0, false);
    r.Insert(nullptr, 0);
    r.Insert(nullptr, 50);
    r.Swap(1, 99);
    for (int i = 0; i < 200; ++i)
        r.Append(); // new blocks, never a move of the old images
    r.Delete(10);
    // Every surviving record is still at its original image.
    std::set<char*> now;
    for (int i = 0; i < r.GetCount(); ++i)
        now.insert(r.GetData(i));
    int survivors = 0;
    for (int v = 0; v < 100; ++v)
    {
        char* p = images[(size_t)v];
        LONG stored;
        memcpy(&stored, p + 4, 4);
        if (now.count(p))
        {
            ++survivors;
            EXPECT_EQ(stored, v);
        }
    }
    EXPECT_EQ(survivors, 99); // one deleted
}

TEST(MemRecordStorage, SlotsComeFromTheFrontOfTheQueueAndReturnToItsBack)
{
    CMemRecord r;
    r.Create("A[N]");
    EXPECT_TRUE(r.InitStorage(2)); // one block of 32
    r.Append();
    char* first = r.GetData(0);
    r.Append();
    char* second = r.GetData(1);
    EXPECT_EQ(second, first + r.GetDataSize()); // consecutive slots of one block
    r.Delete(0);
    r.Append(); // the front of the queue, not the slot just freed
    EXPECT_EQ(r.GetData(1), second + r.GetDataSize());
    for (int i = 0; i < 29; ++i)
        r.Append(); // uses up the block's 32 slots but the freed one
    EXPECT_EQ(r.GetCount(), 31);
    r.Append(); // the freed slot, at the back of the queue
    EXPECT_EQ(r.GetData(31), first);
    r.Append(); // a new block
    EXPECT_EQ(r.GetCount(), 33);
    CMemRecord none;
    EXPECT_FALSE(none.InitStorage(10)); // no fields: no room
}

TEST(MemRecordStorage, AssignmentCopiesDeeply)
{
    CMemRecord src;
    Fill(src, 5);
    src.SetFieldIDentity(0, 11);
    src.Sort(0, false);
    src.Go(2);
    CMemRecord dst;
    dst.Create("X[C3]");
    dst.Append();
    dst = src;
    EXPECT_EQ(Values(dst), Values(src));
    EXPECT_EQ(dst.GetNo(), 4); // ends on the last record
    EXPECT_EQ(dst.GetFieldIDentity(0), 11u);
    EXPECT_NE(dst.GetData(0), src.GetData(0));
    dst.Set(0, (LONG)99, 0);
    EXPECT_EQ(src.GetLong(0, 0), 4);
    EXPECT_EQ(dst.Find(0, "2"), 2); // sort state copied

    CMemRecord noFields;
    dst = noFields; // leaves the filled set unchanged
    EXPECT_EQ(dst.GetCount(), 5);
    dst = dst; // itself: nothing
    EXPECT_EQ(dst.GetCount(), 5);

    CMemRecord layoutOnly;
    layoutOnly.Create("A[N]");
    layoutOnly.Go(7);
    dst = layoutOnly;
    EXPECT_EQ(dst.GetCount(), 0);
    EXPECT_EQ(dst.GetNo(), 7); // the source's cursor when it has no records

    CMemRecord copy(src);
    EXPECT_EQ(Values(copy), Values(src));
}

TEST(MemRecordStorage, AppendOfASetNeedsTheSameRecordSize)
{
    CMemRecord a, b, c;
    Fill(a, 3);
    Fill(b, 2);
    b.Append(&a);
    EXPECT_EQ((std::vector<LONG>{0, 1, 0, 1, 2}), Values(b));
    EXPECT_EQ(b.GetNo(), 4);
    c.Create("N[N],T[C20]"); // another record size
    c.Append(&a);
    EXPECT_EQ(c.GetCount(), 0);
    a.Append(&a); // itself: the records it had, once
    EXPECT_EQ((std::vector<LONG>{0, 1, 2, 0, 1, 2}), Values(a));
    a.Append((CMemRecord*)nullptr);
    EXPECT_EQ(a.GetCount(), 6);
}
} // namespace
