// The request object: golden request bytes, item building, sending and the
// pending list, stepping through answers (plain, compact, compressed) and
// the result codes.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <thread>

#include "comm/AnswerRowBuffers.h"
#include "comm/FixCall.h"
#include "comm/LibraryStatics.h"
#include "comm/ObjectPool.h"
#include "comm/tests/FixTestHost.h"
#include "platform/core/Sync.h"
#include "tests/support/TestSupport.h"

using namespace OrloComm;
using fixtest::B;
using fixtest::Packet;
using fixtest::TestHost;
using testsupport::Hex;

namespace
{
// What the connection writes into every request it hands out, with the
// connection's defaults.
void Fill(CFixCall* call, TestHost* host, LPCSTR station = "192.168.0.10")
{
    // Fill leaves the call without a packet: the values below are only stored until SetFunction
    // writes them into item 8, so a test that changes one of them has to do so before it calls
    // SetFunction.
    call->SetConnection(host);
    // The values become the sub-fields of item 8, divided by bars: "3", then "00009999", "8" and
    // the station, then "1", "1", the packet id and "1". The packet id comes from sending, so it
    // has no setter here.
    call->SetHeaderField1("3");
    call->SetOperatorCode("00009999");
    call->SetOrderMethod("8");
    call->SetStation(station);
    call->SetSubField5("1");
    call->SetBranch("1");
    call->SetSubField8(1);
    // An empty text still leaves its bar, which is why the golden body ends item 8 with "|1|" and
    // then SOH.
    call->SetStationChanged("");
    // Counted in seconds. TimeOutAfterTheAnswerTimeOut depends on this 10, both for its clock
    // steps and for the number in the error text.
    call->SetTimeout(10);
}

// Member order matters. The destructor body releases the call first, while the host and the pool
// it goes back to still exist; after that the members are destroyed in reverse order, host before
// pool.
struct Request
{
    CObjectPool pool{300};
    TestHost host;
    CFixCall* call = nullptr;
    // The call is filled but has no header yet, so a test must call SetFunction before it can add
    // items or send.
    Request()
    {
        call = pool.Get();
        Fill(call, &host);
    }
    ~Request()
    {
        if (call)
            call->Release();
    }
    // Gives the items without the 12 header bytes. It needs a packet of at least 12 bytes, since a
    // smaller length would wrap the unsigned subtraction to a huge count.
    std::string Body() const
    {
        return std::string(call->GetPacket() + 12, (size_t)call->GetPacketLength() - 12);
    }
};

// compressBound gives the worst-case size, and compress then writes the true size back through n,
// so the text is cut to it. The check is an EXPECT because a gtest ASSERT can't be used in a
// function that returns a value.
std::string Compress(const std::string& plain)
{
    uLongf n = compressBound(plain.size());
    std::string out(n, '\0');
    EXPECT_EQ(compress((Bytef*)out.data(), &n, (const Bytef*)plain.data(), plain.size()), Z_OK);
    out.resize(n);
    return out;
}

// Feeds a compressed answer cut into pieces of `piece` bytes; returns the
// result of the last AddZipBuf.
BOOL FeedZipped(CFixCall* call, const std::string& zipped, size_t piece)
{
    // An empty input makes no AddZipBuf call and returns FALSE. The compressed form of an empty
    // text is not empty, so the "nothing inside" case still feeds bytes.
    BOOL r = FALSE;
    for (size_t at = 0; at < zipped.size(); at += piece)
    {
        // The last piece may be shorter: 100 bytes in pieces of 7 end with at = 98 and n = 2, and
        // only that piece is flagged as the last.
        size_t n = std::min(piece, zipped.size() - at);
        r = call->AddZipBuf(zipped.data() + at, (int)n, at + n >= zipped.size());
        // Stops at the first refusal, so a test can feed further pieces itself and see how the
        // call treats them.
        if (!r)
            return r;
    }
    return r;
}
} // namespace

// Pins the exact bytes on the wire, first as built and then as sent, so a change in the header
// layout or in the order of the sub-fields shows up here.
TEST(FixCallGolden, FreshRequestFromStation)
{
    Request r;
    r.host.packetIds = 4; // sent as the connection's fifth request
    ASSERT_TRUE(r.call->SetFunction(101007));
    const std::string body = B("8=3|00009999|8|192.168.0.10|1|1|0|1|^35=101007^");
    ASSERT_EQ(body.size(), 47u);
    // 12 header bytes and 47 body bytes make 59, which is the 3b at the start of the sent packet.
    ASSERT_EQ(r.call->GetPacketLength(), 59);
    // Building leaves the header zero; length and id are filled in by Send.
    EXPECT_EQ(Hex(r.call->GetPacket(), 12), "00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(r.Body(), body);

    ASSERT_TRUE(r.call->Send());
    ASSERT_EQ(r.host.sent.size(), 1u);
    const std::string& wire = r.host.sent[0];
    // The length stands in bytes 0 and 1 and the id in bytes 2 to 5, low byte first. The host's
    // counter stood at 4, so this request gets 5.
    EXPECT_EQ(Hex(wire.data(), 12), "3b 00 05 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(wire.substr(12), body);
    EXPECT_EQ(r.call->GetPacketId(), 5);
    EXPECT_EQ(r.call->GetPacket()[59], 0); // a zero byte follows the packet

    // Built again after its first sending: sub-field 7 carries that id.
    ASSERT_TRUE(r.call->SetFunction(101007));
    EXPECT_EQ(r.Body(), B("8=3|00009999|8|192.168.0.10|1|1|5|1|^35=101007^"));
}

// The station-changed text fills the ninth sub-field, and the header extension adds a tenth behind
// it. Without the extension item 8 stops after the ninth. SetFunction is called with a text here
// and gives the same 35 item as a number would.
TEST(FixCallGolden, HeaderExtensionAndStationChanged)
{
    Request r;
    r.call->SetStationChanged("1");
    r.call->SetHeaderExtension(1);
    r.call->SetFunction("191004");
    EXPECT_EQ(r.Body(), B("8=3|00009999|8|192.168.0.10|1|1|0|1|1|1^35=191004^"));
}

// Each writer appends at the end of the packet, so the items stand in the order of the calls,
// behind items 8 and 35.
TEST(FixCallBuild, ItemsFollowTheHeaderInOrder)
{
    Request r;
    EXPECT_FALSE(r.call->SetString(1, "x")) << "no header yet";
    r.call->SetFunction(1);
    EXPECT_TRUE(r.call->SetString(605, "abc"));
    EXPECT_TRUE(r.call->SetLong(38, -5));
    EXPECT_TRUE(r.call->SetDouble(44, 1.5));
    // Reals lose their trailing zeros and a bare decimal point: 2.0 is written as "2", while 1.5
    // above keeps its fraction.
    EXPECT_TRUE(r.call->SetDouble(45, 2.0));
    // Raw data may hold SOH because its byte count goes ahead of it in item 95. The literal is
    // split because a hex escape would otherwise take the following "b" as one more digit.
    EXPECT_TRUE(r.call->SetRaw("a\x01" "b", 3));
    EXPECT_TRUE(r.call->SetString(220, "KEY1"));
    EXPECT_EQ(r.Body().substr(r.Body().find("35=")),
              B("35=1^605=abc^38=-5^44=1.5^45=2^95=3^96=a^b^220=KEY1^"));
    // SetString with tag 220 also sets the subscription key, besides writing the item.
    EXPECT_EQ(r.call->GetSubscriptionKey(), "KEY1");
}

// SOH ends an item, so a value holding one would be read back as two items. SetString refuses such
// a text and leaves the packet as it was.
TEST(FixCallBuild, TextsThatWouldInjectItemsAreRefused)
{
    Request r;
    r.call->SetFunction(101007);
    const std::string before = r.Body();
    // Written as given, this would read as 605=1 followed by an item 598=9 that the caller had not
    // asked for.
    EXPECT_FALSE(r.call->SetString(605, "1\x01" "598=9"));
    EXPECT_FALSE(r.call->GetErrorText().IsEmpty());
    // The length 7 is passed because the zero byte would otherwise end the text after "1". The
    // literal is split so that the octal escape doesn't take in the digit 5.
    EXPECT_FALSE(r.call->SetString(605, CString("1\0" "598=9", 7)));
    EXPECT_EQ(r.Body(), before);
    EXPECT_EQ(r.call->GetPacket()[r.call->GetPacketLength()], 0);
    ASSERT_TRUE(r.call->Send());
    const std::string& wire = r.host.sent[0];
    // Searches the sent bytes from behind the 12-byte header, as the receiver of the request would
    // read them.
    EXPECT_EQ(FindFixTag(wire.data() + 12, (int)wire.size() - 12, 598, nullptr), nullptr);
}

TEST(FixCallBuild, PacketStaysBelowTheItemLimit)
{
    Request r;
    r.call->SetFunction(101007);
    // An item that brings the packet to exactly 4068 bytes is refused, one
    // byte shorter is taken.
    const int used = r.call->GetPacketLength();
    // With the 59-byte packet of the golden test this is 4068 - 59 = 4009. Less the tag, the
    // equals sign and the SOH that leaves a value of 4006 bytes, which is refused; 4005 bytes are
    // taken.
    const int itemForLimit = FIX_ITEM_LIMIT - used; // "1=" + value + SOH
    std::string value((size_t)itemForLimit - 3, 'v');
    EXPECT_FALSE(r.call->SetString(1, value.c_str()));
    // A refused item must leave the length and the closing zero byte untouched, or the next writer
    // would append behind a torn item.
    EXPECT_EQ(r.call->GetPacketLength(), used);
    EXPECT_EQ(r.call->GetPacket()[used], 0);
    value.pop_back();
    EXPECT_TRUE(r.call->SetString(1, value.c_str()));
    EXPECT_EQ(r.call->GetPacketLength(), FIX_ITEM_LIMIT - 1);
    // With the packet one byte below the limit even the shortest items no longer fit. An empty raw
    // value counts too, since it still writes its items 95 and 96.
    EXPECT_FALSE(r.call->SetLong(2, 1));
    EXPECT_FALSE(r.call->SetRaw("", 0));
}

// A call goes out once for each header built. The second Send returns FALSE, writes nothing and
// doesn't enter the call in the pending list again.
TEST(FixCallSend, SecondSendDoesNothing)
{
    Request r;
    r.call->SetFunction(1);
    EXPECT_TRUE(r.call->Send());
    EXPECT_FALSE(r.call->Send());
    EXPECT_EQ(r.host.sent.size(), 1u);
    EXPECT_EQ(r.host.pending.size(), 1u);
}

// Each block lacks one precondition of Send: the first has a connection but no header, the second
// a header but no connection.
TEST(FixCallSend, RefusalsAndTheirTexts)
{
    {
        Request r;
        EXPECT_FALSE(r.call->Send());
        EXPECT_EQ(r.call->GetErrorCode(), -106);
        EXPECT_EQ(r.call->GetErrorText(), "请求数据头未创建,发送数据失败!");
    }
    {
        Request r;
        r.call->SetFunction(1);
        r.call->SetConnection(nullptr);
        EXPECT_FALSE(r.call->Send());
        EXPECT_EQ(r.call->GetErrorText(), "连接句柄为空,发送数据失败!");
    }
}

// A failed write must undo what Send did before it: the call leaves the pending list and the
// list's reference is dropped, which leaves the count at the caller's 1.
TEST(FixCallSend, FailedWriteLeavesThePendingListAtOnce)
{
    Request r;
    r.host.sendResult = -1;
    r.call->SetFunction(1);
    EXPECT_FALSE(r.call->Send());
    EXPECT_EQ(r.call->GetErrorCode(), -106);
    EXPECT_EQ(r.call->GetErrorText(), "连接中断,发送数据失败!");
    EXPECT_TRUE(r.host.pending.empty());
    EXPECT_EQ(r.call->GetRefCount(), 1);
    EXPECT_FALSE(r.call->IsSent());
    // Unsent and without a header: sending again needs a new header.
    r.host.sendResult = 1;
    // The host would accept the write now, but the failed Send used up the header, so this one is
    // refused until SetFunction builds a new one.
    EXPECT_FALSE(r.call->Send());
    r.call->SetFunction(1);
    EXPECT_TRUE(r.call->Send());
}

// SendAndGetNext sends an unsent call itself. When that fails, the caller sees -103 and its text,
// not the -106 that Send gives on its own. A send result of 0 counts as failure, just as -1 does
// in the test above.
TEST(FixCallSend, SendAndGetNextReportsAFailedSend)
{
    Request r;
    r.host.sendResult = 0;
    r.call->SetFunction(1);
    EXPECT_FALSE(r.call->SendAndGetNext());
    EXPECT_EQ(r.call->GetErrorCode(), -103);
    EXPECT_EQ(r.call->GetErrorText(), "发出请求数据失败!");
    EXPECT_TRUE(r.host.pending.empty());
}

// The packet kind goes out in header byte 6 and the handshake flag in byte 8. The permission to
// send before authentication is no part of those bytes; it reaches the host beside the packet.
TEST(FixCallSend, KindFlagsAndAuthenticationFlag)
{
    Request r;
    r.call->SetPacketKind(FIX_KIND_SUBSCRIBE);
    r.call->SetHandshakeFlag(TRUE);
    r.call->SetMaySendBeforeAuth(TRUE);
    r.call->SetFunction(1);
    ASSERT_TRUE(r.call->Send());
    EXPECT_EQ(r.host.sent[0][6], FIX_KIND_SUBSCRIBE);
    EXPECT_EQ(r.host.sent[0][8], FIX_MSG_CONTROL);
    EXPECT_TRUE(r.host.lastMayBeforeAuth);
}

TEST(FixCallAnswer, ThreeRecordsThenTheEnd)
{
    Request r;
    r.call->SetFunction(1);
    ASSERT_TRUE(r.call->Send());
    LONG id = r.call->GetPacketId();
    // This record carries 507=0 and the last one has no 507. The return code below is 1, so it is
    // taken from the last record and not from the first one that has the field.
    r.host.Answer(r.call, Packet(id, 0, 0, B("1=a^507=0^")));
    r.host.Answer(r.call, Packet(id, 0, 0, B("1=b^")));
    r.host.Answer(r.call, Packet(id, 0, FIX_MSG_LAST, B("1=c^")));
    std::string seen;
    while (r.call->SendAndGetNext())
        seen += (const char*)r.call->GetString(1);
    EXPECT_EQ(seen, "abc");
    EXPECT_EQ(r.call->GetRecordCount(), 3);
    // Stepping again after the end keeps returning FALSE; it neither waits nor sends the request
    // anew.
    EXPECT_FALSE(r.call->SendAndGetNext());
    EXPECT_EQ(r.call->GetReturnCode(), 1) << "last record has no 507: the error code";
}

// Here the answer comes from another thread while SendAndGetNext is already blocked, so each
// arriving record has to wake the waiting caller.
TEST(FixCallAnswer, RecordsArriveWhileTheCallerWaits)
{
    Request r;
    r.call->SetFunction(1);
    ASSERT_TRUE(r.call->Send());
    LONG id = r.call->GetPacketId();
    std::thread receiver([&] {
        // The pauses give the caller time to reach its wait, about 50 ms for the first record and
        // the same again for the second.
        Sleep(50);
        r.host.Answer(r.call, Packet(id, 0, 0, B("1=a^")));
        Sleep(50);
        r.host.Answer(r.call, Packet(id, 0, FIX_MSG_LAST, B("1=b^507=7^")));
    });
    EXPECT_TRUE(r.call->SendAndGetNext());
    EXPECT_EQ(r.call->GetString(1), "a");
    EXPECT_TRUE(r.call->SendAndGetNext());
    EXPECT_EQ(r.call->GetString(1), "b");
    EXPECT_FALSE(r.call->SendAndGetNext());
    // The thread uses the request and the id by reference, so it must end before either goes out
    // of scope.
    receiver.join();
    EXPECT_EQ(r.call->GetReturnCode(), 7);
}

// The rows of an answer wait in buffers of their own size: the full-size
// buffers the link reads into go back at once, and every row is released
// as soon as the caller steps past it.
TEST(FixCallAnswer, RowsWaitInBuffersOfTheirSizeAndGoAsTheyAreStepped)
{
    // The count covers the whole process, so the test compares with its value at the start rather
    // than with zero.
    const LONG before = CAnswerRowBuffers::GetInUseCount();
    {
        Request r;
        r.call->SetFunction(1);
        ASSERT_TRUE(r.call->Send());
        const LONG id = r.call->GetPacketId();
        const int kRows = 50;
        for (int i = 0; i < kRows; ++i)
            r.host.Answer(r.call, Packet(id, 0, i == kRows - 1 ? FIX_MSG_LAST : 0,
                                         B("1=" + std::to_string(i) + "^2=row^")));
        EXPECT_EQ(r.host.Packets().GetInUseCount(), 0) << "no read buffer is held";
        EXPECT_EQ(CAnswerRowBuffers::GetInUseCount(), before + kRows);
        EXPECT_EQ(r.call->GetRecordCount(), kRows);
        for (int i = 0; i < kRows; ++i)
        {
            ASSERT_TRUE(r.call->SendAndGetNext()) << i;
            // With 50 rows, the first step leaves 50 buffers in use, because the current row is
            // still held; at the last step one is left.
            EXPECT_EQ(r.call->GetLong(1), i);
            EXPECT_EQ(r.call->GetString(2), "row");
            if (i + 1 < kRows)
            {
                // A record index counts from the rows still queued, not from the start of the
                // answer: after the first step, index 0 means the row with value 1.
                EXPECT_EQ(r.call->GetLong(1, 0), i + 1) << "the next queued row";
            }
            // The rows stepped past are gone; the current one and those
            // behind it are held.
            EXPECT_EQ(CAnswerRowBuffers::GetInUseCount(), before + kRows - i) << i;
        }
        EXPECT_FALSE(r.call->SendAndGetNext());
    }
    EXPECT_EQ(CAnswerRowBuffers::GetInUseCount(), before) << "the request's release frees its last row";

    // Sizes around the steps and a packet that fills its read buffer: the
    // bytes read back whole (a nearly full one keeps its read buffer).
    for (size_t size : {1u, 112u, 113u, 114u, 2000u, 3968u, (unsigned)FIX_MAX_BODY - 4})
    {
        Request r;
        r.call->SetFunction(1);
        ASSERT_TRUE(r.call->Send());
        // Tag, equals sign and SOH add 3 bytes and the header 12, so 112 and 113 make packets of
        // 127 and 128 bytes, or 128 and 129 with the zero byte behind them.
        const std::string value(size, 'v');
        r.host.Answer(r.call, Packet(r.call->GetPacketId(), 0, FIX_MSG_LAST, B("1=" + value + "^")));
        // The packet, a zero byte behind it, rounded up to a step: no
        // smaller than the read buffer (the test host's: 4096 bytes) keeps it.
        const size_t used = 12 + 2 + size + 1, step = CAnswerRowBuffers::kStep;
        // For size 1, used is 16; with the zero byte that is 17, rounded up to the next multiple
        // of the step. Only when the result reaches a full packet would a copy save nothing.
        const bool full = (used + 1 + step - 1) / step * step >= (size_t)FIX_MAX_PACKET;
        EXPECT_EQ(r.host.Packets().GetInUseCount(), full ? 1 : 0) << size;
        ASSERT_TRUE(r.call->SendAndGetNext()) << size;
        EXPECT_EQ(std::string(r.call->GetString(1)), value) << size;
    }
}

// An answer whose rows came to kLargeAnswerBytes or more gives the heap's
// free memory back once its rows are gone: at its end, or when it is
// dropped half read; a smaller one does not.
TEST(FixCallAnswer, LargeAnswerGivesFreedMemoryBackOnce)
{
    const std::string value(3000, 'v');
    // The division rounds down and one row is added, so the values alone come to more than the
    // threshold, whatever it is set to.
    const int large = (int)(CFixCall::kLargeAnswerBytes / value.size()) + 1;
    struct Case
    {
        const char* name;
        int rows, stepped; // stepped < 0: to the end and once more
        LONG trims;
    } cases[] = {
        {"large, read to its end", large, -1, 1},
        {"large, dropped after one row", large, 1, 1},
        {"small, read to its end", 20, -1, 0},
    };
    for (const Case& c : cases)
    {
        // The counter belongs to the class and keeps growing over the tests, so only its
        // difference is checked.
        const LONG before = CFixCall::GetLargeAnswerTrims();
        {
            Request r;
            r.call->SetFunction(1);
            ASSERT_TRUE(r.call->Send());
            for (int i = 0; i < c.rows; ++i)
                r.host.Answer(r.call, Packet(r.call->GetPacketId(), 0, i == c.rows - 1 ? FIX_MSG_LAST : 0,
                                             B("1=" + value + "^")));
            EXPECT_EQ(CFixCall::GetLargeAnswerTrims(), before) << c.name << ": not while rows wait";
            int steps = 0;
            // The step count is tested first, so the case that drops its answer makes no
            // SendAndGetNext call beyond its one row.
            while ((c.stepped < 0 || steps < c.stepped) && r.call->SendAndGetNext())
                ++steps;
            EXPECT_EQ(steps, c.stepped < 0 ? c.rows : c.stepped) << c.name;
            if (c.stepped < 0)
            {
                EXPECT_EQ(CFixCall::GetLargeAnswerTrims(), before + c.trims) << c.name << ": at the end";
                // One more call past the end must not give the memory back a second time; neither
                // must the release of the request. The check behind this block covers both.
                EXPECT_FALSE(r.call->SendAndGetNext());
            }
        }
        // The request is gone by now. For the answer dropped after one row this release is what
        // frees the waiting rows, and so what counts.
        EXPECT_EQ(CFixCall::GetLargeAnswerTrims(), before + c.trims) << c.name;
    }
}

// A packet flagged as closing or as holding no record is left out of the record count, and once
// only when it has both flags: three packets, one of them flagged, give 2.
TEST(FixCallAnswer, PacketsWithoutARecord)
{
    struct Case
    {
        const char* name;
        std::vector<BYTE> flags; // message flags of each packet, the last one ends
        LONG records;
        // Steps can be fewer than records. In the third case the no-record packet in the middle
        // ends the stepping after one row, although the row behind it is counted.
        int steps; // SendAndGetNext results true
    } cases[] = {
        {"closing packet 0x04|0x08", {0, 0, FIX_MSG_LAST | FIX_MSG_CLOSING}, 2, 2},
        {"closing packet also 0x10 subtracts once",
         {0, 0, FIX_MSG_LAST | FIX_MSG_CLOSING | FIX_MSG_NO_RECORD}, 2, 2},
        {"no-record packet 0x10 ends the stepping", {0, FIX_MSG_NO_RECORD, FIX_MSG_LAST}, 2, 1},
        {"last packet 0x10 only", {FIX_MSG_LAST | FIX_MSG_NO_RECORD}, 0, 0},
    };
    for (const auto& c : cases)
    {
        Request r;
        r.call->SetFunction(1);
        ASSERT_TRUE(r.call->Send());
        for (BYTE f : c.flags)
            r.host.Answer(r.call, Packet(r.call->GetPacketId(), 0, f, B("1=x^")));
        EXPECT_EQ(r.call->GetRecordCount(), c.records) << c.name;
        int steps = 0;
        while (r.call->SendAndGetNext())
            ++steps;
        EXPECT_EQ(steps, c.steps) << c.name;
    }
}

TEST(FixCallAnswer, ReadingByRecordIndexAndFieldKinds)
{
    Request r;
    r.call->SetFunction(1);
    ASSERT_TRUE(r.call->Send());
    LONG id = r.call->GetPacketId();
    // Field 3 is there but empty, and the raw value of two bytes holds an SOH of its own, followed
    // by the one that ends the item.
    r.host.Answer(r.call, Packet(id, 0, 0, B("1=12^2=2.5^3=^95=2^96=x^^")));
    r.host.Answer(r.call, Packet(id, 0, FIX_MSG_LAST, B("1=34^")));
    EXPECT_EQ(r.call->GetLong(1, 0), 12);
    EXPECT_EQ(r.call->GetLong(1, 1), 34);
    // An index past the queued records gives an empty text, the same as an absent field; HasField
    // tells an empty field from an absent one.
    EXPECT_EQ(r.call->GetString(1, 2), "");
    EXPECT_DOUBLE_EQ(r.call->GetDouble(2, 0), 2.5);
    EXPECT_TRUE(r.call->HasField(3, 0));
    EXPECT_FALSE(r.call->HasField(4, 0));
    int n = -1;
    const char* raw = r.call->GetRaw(0, &n);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::string(raw, (size_t)n), B("x^"));
    EXPECT_EQ(r.call->GetRaw(1, &n), nullptr);
    // Without an index the getters read the current record, and there is none until the first
    // successful step.
    EXPECT_EQ(r.call->GetString(1), "") << "no current record yet";
}

// The first record of a compact answer names the tags; the later ones hold bare values in the same
// order. Tag 2 is the second column, so it reads "d" from the record "c", "d", "e".
TEST(FixCallAnswer, CompactRecords)
{
    Request r;
    r.call->SetFunction(1);
    ASSERT_TRUE(r.call->Send());
    LONG id = r.call->GetPacketId();
    r.host.Answer(r.call, Packet(id, FIX_BODY_COMPACT, 0, B("1=a^2=b^3=^")));
    r.host.Answer(r.call, Packet(id, FIX_BODY_COMPACT, FIX_MSG_LAST, B("c^d^e^")));
    EXPECT_EQ(r.call->GetString(2, 0), "b");
    EXPECT_EQ(r.call->GetString(2, 1), "d");
    EXPECT_EQ(r.call->GetString(4, 1), "") << "a tag outside the columns";
    ASSERT_TRUE(r.call->SendAndGetNext());
    EXPECT_EQ(r.call->GetString(1), "a");
    EXPECT_TRUE(r.call->HasField(3));
    ASSERT_TRUE(r.call->SendAndGetNext());
    // The first record has been stepped past by now, so the tags it named have to outlast it.
    EXPECT_EQ(r.call->GetString(2), "d");
    EXPECT_EQ(r.call->GetString(3), "e");
    EXPECT_EQ(r.call->GetRecordCount(), 2);
}

// The compressed stream holds whole packets, one behind the other, each with its own 12-byte
// header. How the stream is cut must not matter, so pieces of a single byte are fed as well.
TEST(FixCallAnswer, CompressedAnswerInflatesToSeveralPackets)
{
    LONG baseline = GetZippedAnswerAllocator().GetInUseCount();
    for (size_t piece : {size_t(1), size_t(7), size_t(4000)})
    {
        Request r;
        r.call->SetFunction(1);
        ASSERT_TRUE(r.call->Send());
        LONG id = r.call->GetPacketId();
        std::string inner;
        for (int i = 0; i < 50; ++i)
            inner += Packet(id, 0, i == 49 ? FIX_MSG_LAST : 0,
                            B("1=" + std::to_string(i) + "^2=row^"));
        ASSERT_TRUE(FeedZipped(r.call, Compress(inner), piece));
        EXPECT_EQ(r.call->GetRecordCount(), 50);
        int rows = 0;
        while (r.call->SendAndGetNext())
            EXPECT_EQ(r.call->GetLong(1), rows++);
        EXPECT_EQ(rows, 50);
        // The buffers for the compressed data are back while the request still lives: the unpacked
        // rows don't keep them.
        EXPECT_EQ(GetZippedAnswerAllocator().GetInUseCount(), baseline);
    }
}

TEST(FixCallAnswer, InnerPacketSizeLimits)
{
    // Inner packets of 12 bytes (header only) and of 4096 bytes are taken.
    Request r;
    r.call->SetFunction(1);
    ASSERT_TRUE(r.call->Send());
    LONG id = r.call->GetPacketId();
    // 12 header bytes, "1=", 4081 value bytes and SOH come to exactly 4096.
    std::string big = Packet(id, 0, 0, B("1=") + std::string(4096 - 12 - 3, 'x') + B("^"));
    ASSERT_EQ(big.size(), 4096u);
    std::string inner =
        Packet(id, 0, FIX_MSG_NO_RECORD, "") + big + Packet(id, 0, FIX_MSG_LAST, B("1=e^"));
    ASSERT_TRUE(FeedZipped(r.call, Compress(inner), 512));
    EXPECT_EQ(r.call->GetRecordCount(), 2);
    // The header-only packet isn't counted as a record but still takes index 0 in the queue, so
    // the large one is found at index 1.
    EXPECT_EQ(r.call->GetString(1, 1).GetLength(), 4096 - 12 - 3);
}

TEST(FixCallAnswer, CorruptCompressedAnswersGiveAnError)
{
    const LONG baseline = GetZippedAnswerAllocator().GetInUseCount();
    // First a good answer, so that the reused inflate buffer holds rows of an
    // earlier answer behind whatever the corrupt one inflates to.
    {
        Request r;
        r.call->SetFunction(1);
        ASSERT_TRUE(r.call->Send());
        std::string inner;
        for (int i = 0; i < 200; ++i)
            inner += Packet(r.call->GetPacketId(), 0, i == 199 ? FIX_MSG_LAST : 0, B("1=old^"));
        ASSERT_TRUE(FeedZipped(r.call, Compress(inner), 1000));
    }
    std::string good = Packet(1, 0, 0, B("1=new^"));
    std::string lengthPastEnd = good;
    // The length field now claims 40 bytes more than the packet has. Taken at its word, it would
    // reach into what the earlier answer left in the buffer.
    SetFixPacketLength(lengthPastEnd.data(), (WORD)(good.size() + 40));
    std::string shortLength = good;
    // 11 is less than the header itself, so such a packet couldn't even hold its own length and
    // id.
    SetFixPacketLength(shortLength.data(), 11);
    // 12 + 4090 = 4102 bytes, just over the 4096 a packet may have.
    std::string oversized = Packet(1, 0, FIX_MSG_LAST, std::string(4090, 'x'));
    struct Case
    {
        const char* name;
        std::string zipped;
    } cases[] = {
        {"inner length past the inflated end", Compress(good + lengthPastEnd)},
        {"inner length below 12", Compress(good + shortLength)},
        {"inner packet over 4096 bytes", Compress(oversized)},
        {"partial header at the end", Compress(good + std::string(5, '\0'))},
        {"not a zlib stream", std::string(100, 'z')},
        {"inflates past 32768 bytes", Compress(std::string(40000, '\0'))},
        {"nothing inside", Compress("")},
    };
    for (const auto& c : cases)
    {
        Request r;
        r.call->SetFunction(1);
        ASSERT_TRUE(r.call->Send());
        EXPECT_FALSE(FeedZipped(r.call, c.zipped, 4000)) << c.name;
        // The answer is dropped as a whole: the good packet ahead of the bad one in some of the
        // cases doesn't count either.
        EXPECT_EQ(r.call->GetRecordCount(), 0) << c.name;
        // A corrupt answer still counts as complete, or a caller would wait for it until the
        // time-out.
        EXPECT_TRUE(r.call->IsComplete()) << c.name;
        EXPECT_FALSE(r.call->SendAndGetNext()) << c.name;
        EXPECT_EQ(r.call->GetReturnCode(), -108) << c.name;
        EXPECT_EQ(GetZippedAnswerAllocator().GetInUseCount(), baseline) << c.name;
        EXPECT_FALSE(r.call->AddZipBuf("x", 1, TRUE)) << "later pieces are ignored";
    }
}

TEST(FixCallAnswer, PiecesOverTheLimitAreRefused)
{
    const LONG baseline = GetZippedAnswerAllocator().GetInUseCount();
    Request r;
    r.call->SetFunction(1);
    ASSERT_TRUE(r.call->Send());
    std::string piece(16406, 'p');
    EXPECT_TRUE(r.call->AddZipBuf(piece.data(), (int)piece.size(), FALSE));
    // Two pieces of 16406 bytes fill the limit exactly and are taken, although they are no zlib
    // stream; one byte more is refused.
    EXPECT_TRUE(r.call->AddZipBuf(piece.data(), (int)piece.size(), FALSE)); // 32812 exactly
    EXPECT_FALSE(r.call->AddZipBuf("p", 1, TRUE));
    EXPECT_EQ(r.call->GetReturnCode(), -108);
    EXPECT_EQ(GetZippedAnswerAllocator().GetInUseCount(), baseline);
    // After a refusal even an empty closing piece is turned down, so the error can't be
    // overwritten by a late end of the answer.
    EXPECT_FALSE(r.call->AddZipBuf("", 0, TRUE));
}

TEST(FixCallAnswer, BuffersReleasedWhenAnInnerPacketDoesNotFit)
{
    const LONG baseline = GetZippedAnswerAllocator().GetInUseCount();
    CObjectPool pool;
    // The inner packet has 212 bytes and can't go into a 64-byte buffer. The exception leaves
    // AddZipBuf, yet both kinds of buffer must be given back and the call must be left with an
    // error code.
    TestHost host(64); // packet buffers too small for the inner packet
    CFixCall* call = pool.Get();
    Fill(call, &host);
    call->SetFunction(1);
    ASSERT_TRUE(call->Send());
    std::string zipped = Compress(Packet(1, 0, FIX_MSG_LAST, std::string(200, 'x')));
    EXPECT_THROW(call->AddZipBuf(zipped.data(), (int)zipped.size(), TRUE), CQoException);
    EXPECT_EQ(GetZippedAnswerAllocator().GetInUseCount(), baseline);
    EXPECT_EQ(host.Packets().GetInUseCount(), 0);
    EXPECT_EQ(call->GetReturnCode(), -108);
    call->Release();
}

TEST(FixCallResult, ReturnCodes)
{
    {
        Request r;
        r.call->SetFunction(1);
        ASSERT_TRUE(r.call->Send());
        // Until the last answer packet has come the code is -108, so a caller can't take an
        // unfinished answer for a result.
        EXPECT_EQ(r.call->GetReturnCode(), -108);
        EXPECT_EQ(r.call->GetErrorText(), "接收应答数据未完成!");
    }
    {
        Request r;
        // An answer that is only a closing packet has no record and so no 507 to read; with this
        // order method the code is then 0.
        r.call->SetOrderMethod("1");
        r.call->SetFunction(1);
        ASSERT_TRUE(r.call->Send());
        r.host.Answer(r.call, Packet(r.call->GetPacketId(), 0, FIX_MSG_LAST | FIX_MSG_CLOSING, ""));
        EXPECT_FALSE(r.call->SendAndGetNext());
        EXPECT_EQ(r.call->GetReturnCode(), 0);
    }
    {
        Request r;
        r.call->SetFunction(1);
        ASSERT_TRUE(r.call->Send());
        r.host.Answer(r.call, Packet(r.call->GetPacketId(), 0, FIX_MSG_LAST, B("507=-12^508=bad^")));
        EXPECT_TRUE(r.call->SendAndGetNext());
        // Once the answer is complete, the code is the number in item 507 of its last record,
        // negative values included.
        EXPECT_EQ(r.call->GetReturnCode(), -12);
        EXPECT_TRUE(r.call->Wait(0));
    }
}

namespace
{
std::atomic<DWORD> g_fakeTicks{0};
// fetch_add returns the old value, so the readings are 0, 6000, 12000 and so on: 6 s after the
// first one the 10 s are not over, at 12 s they are. The test thus needs no real waiting.
DWORD FakeTicks() { return g_fakeTicks.fetch_add(6000); }
} // namespace

TEST(FixCallWait, TimeOutAfterTheAnswerTimeOut)
{
    Request r;
    r.call->SetFunction(1);
    SetTickCountSource(FakeTicks); // every reading of the clock moves it 6 s on
    EXPECT_FALSE(r.call->SendAndGetNext());
    // The clock source is shared by the process, so it is put back before the checks, and later
    // tests run on the real clock.
    SetTickCountSource(nullptr);
    EXPECT_EQ(r.call->GetErrorCode(), -104);
    EXPECT_EQ(r.call->GetErrorText(), "等待应答数据超时(10秒)!");
}

// A host that is stopping ends the wait with its own code, -105, so callers can tell a closed
// connection from a time-out.
TEST(FixCallWait, ClosingConnectionInterruptsTheWait)
{
    Request r;
    r.call->SetFunction(1);
    r.host.stopping = true;
    EXPECT_FALSE(r.call->SendAndGetNext());
    EXPECT_EQ(r.call->GetErrorCode(), -105);
    // Only the beginning is compared; what follows the opening bracket is left unchecked.
    EXPECT_EQ(r.call->GetErrorText().Left(20), CString("用户手工中断连接,取消应答数据(").Left(20));
}

TEST(FixCallWait, WaitReturnsWhenComplete)
{
    Request r;
    r.call->SetFunction(1);
    ASSERT_TRUE(r.call->Send());
    // Wait returns FALSE when its time runs out, and 0 just asks for the present state without
    // blocking.
    EXPECT_FALSE(r.call->Wait(0));
    EXPECT_FALSE(r.call->Wait(20));
    std::thread receiver([&] {
        Sleep(30);
        r.host.Answer(r.call, Packet(r.call->GetPacketId(), 0, FIX_MSG_LAST, B("1=a^")));
    });
    // The limit of 5 s is far above the 30 ms of the receiver, so a TRUE here means that the
    // answer woke the wait.
    EXPECT_TRUE(r.call->Wait(5000));
    receiver.join();
}

// The pending list holds a reference of its own, so a caller may release a call whose answer is
// still on its way without the receiving side losing it.
TEST(FixCallLife, ReleasedWhilePendingStaysAlive)
{
    CObjectPool pool(300);
    TestHost host;
    CFixCall* call = pool.Get();
    Fill(call, &host);
    call->SetFunction(1);
    ASSERT_TRUE(call->Send());
    call->Release();
    EXPECT_EQ(pool.GetInUseCount(), 1);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    // The last answer packet arrives; the receive thread drops the list's
    // reference and the object goes back to the pool, reset.
    host.Answer(call, Packet(call->GetPacketId(), 0, FIX_MSG_LAST, B("1=a^")));
    // Drops the last reference. Only now does the object go back to the pool.
    EXPECT_TRUE(host.RemovePending(call));
    EXPECT_EQ(pool.GetInUseCount(), 0);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    EXPECT_EQ(host.Packets().GetInUseCount(), 0) << "the reset released the answer packets";
    CFixCall* again = pool.Get();
    // The pool hands out the very same object, so the checks below really see whether the reset
    // cleared the old answer.
    EXPECT_EQ(again, call);
    EXPECT_EQ(again->GetRecordCount(), 0);
    EXPECT_EQ(again->GetErrorCode(), 1);
    EXPECT_EQ(again->GetPushId(), -1);
    EXPECT_FALSE(again->IsComplete());
    again->Release();
}

// SetFunction on a call that was already sent starts a new request, so rows of the old answer must
// not be left to be read as the new one's.
TEST(FixCallLife, BuildingAgainDropsQueuedAnswers)
{
    Request r;
    r.call->SetFunction(1);
    ASSERT_TRUE(r.call->Send());
    const LONG rows = CAnswerRowBuffers::GetInUseCount();
    r.host.Answer(r.call, Packet(r.call->GetPacketId(), 0, 0, B("1=a^")));
    EXPECT_EQ(CAnswerRowBuffers::GetInUseCount(), rows + 1);
    r.call->SetFunction(1);
    EXPECT_EQ(CAnswerRowBuffers::GetInUseCount(), rows);
    EXPECT_EQ(r.host.Packets().GetInUseCount(), 0);
    EXPECT_EQ(r.call->GetString(1, 0), "");
}

TEST(FixCallLife, PushIdsComeFromTheProcessCounter)
{
    Request r;
    EXPECT_EQ(r.call->GetPushId(), -1);
    r.call->AssignPushId();
    LONG id = r.call->GetPushId();
    EXPECT_GT(id, 0);
    // A second call keeps the id already assigned; otherwise pushes that arrive under the first id
    // would no longer match the request.
    r.call->AssignPushId();
    EXPECT_EQ(r.call->GetPushId(), id);
}
