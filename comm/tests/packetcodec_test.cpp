// The stateless packet codecs and the library's static instances.
#include <gtest/gtest.h>

#include <string>

#include "comm/FixPacket.h"
#include "comm/IOBuffer.h"
#include "comm/LibraryStatics.h"
#include "comm/PacketCodec.h"

using namespace OrloComm;

namespace
{
// Sixteen characters suit both Blowfish and RC4 here; the refusal tests use a shorter key.
const std::string kKey16 = "0123456789abcdef";
const std::string kKey8 = "k3Y!k3Y?";

// A packet buffer with a 12-byte header and this body.
CIOBuffer* Packet(CIOBuffer::Allocator& a, const std::string& body)
{
    CIOBuffer* b = a.Allocate();
    std::string p(12, '\0');
    // The length field counts the header too, so a 5-byte body gives 17. The other header bytes
    // stay zero, which leaves the enciphered bit in byte 7 clear. The caller releases the buffer.
    SetFixPacketLength(p.data(), (WORD)(12 + body.size()));
    b->AddData(p.data(), 12);
    if (!body.empty())
        b->AddData(body.data(), (int)body.size());
    return b;
}

std::string Bytes(CIOBuffer* b)
{
    return std::string((const char*)b->GetData(), b->GetUsedLength());
}

std::string Body(int n)
{
    std::string s((size_t)n, '\0');
    // The factor 37 is odd, so no value repeats within 256 bytes and a shifted or swapped byte
    // shows up: the body starts 11, 48, 85.
    for (int i = 0; i < n; ++i)
        s[(size_t)i] = (char)(i * 37 + 11);
    return s;
}
} // namespace

TEST(LibraryStatics, ZippedAnswerBuffersAre32822Bytes)
{
    EXPECT_EQ(GetZippedAnswerLimit(), 32812);
    CIOBuffer* b = GetZippedAnswerAllocator().Allocate();
    ASSERT_NE(b, nullptr);
    // The capacity is the answer limit plus 10: 32812 + 10 = 32822.
    EXPECT_EQ(b->GetCapacity(), 32822);
    EXPECT_EQ(GetZippedAnswerAllocator().GetMaxFree(), 1000);
    b->Release();
    EXPECT_EQ(GetProcessRequestPool().GetMaxFree(), 300);
}

TEST(PacketCodecSet, HoldsBlowfishXorRc4InOrder)
{
    CPacketCodecSet& set = GetPacketCodecSet();
    ASSERT_EQ(set.GetCount(), 3);
    EXPECT_EQ(set.GetAt(0)->GetId(), "BF");
    EXPECT_EQ(set.GetAt(0)->GetDisplayName(), "Blowfish");
    EXPECT_EQ(set.GetAt(1)->GetId(), "Std");
    EXPECT_EQ(set.GetAt(1)->GetDisplayName(), "通用加密算法");
    EXPECT_EQ(set.GetAt(1)->GetKeyLengths(), std::list<LONG>{8});
    EXPECT_EQ(set.GetAt(2)->GetId(), "rc4");
    EXPECT_TRUE(set.GetAt(2)->GetKeyLengths().empty());
    // An index one past the last codec gives null rather than failing.
    EXPECT_EQ(set.GetAt(3), nullptr);
    EXPECT_EQ(set.Find("rc4"), set.GetAt(2));
    EXPECT_EQ(set.GetAt(0)->GenerateKey().size(), 16u);
    EXPECT_EQ(set.GetAt(1)->GenerateKey().size(), 8u);
    EXPECT_EQ(set.GetAt(2)->GenerateKey().size(), 16u);
}

TEST(PacketCodec, Rc4DecodeGivesThePlainBodyAndKeepsTheBit)
{
    CIOBuffer::Allocator a(4096, 10);
    CRc4Codec rc4;
    CIOBuffer* b = Packet(a, "plain body");
    ASSERT_EQ(rc4.Encode(b, kKey16), 1);
    EXPECT_NE(Bytes(b).substr(12), "plain body");
    EXPECT_EQ(b->GetData()[7] & FIX_BODY_ENCIPHERED, FIX_BODY_ENCIPHERED);
    ASSERT_EQ(rc4.Decode(b, kKey16), 1);
    EXPECT_EQ(Bytes(b).substr(12), "plain body");
    // Decoding leaves the bit set, so after Decode the bit does not tell whether the body is still
    // enciphered.
    EXPECT_EQ(b->GetData()[7] & FIX_BODY_ENCIPHERED, FIX_BODY_ENCIPHERED);
    EXPECT_EQ(rc4.Encode(b, "short"), 0);
    b->Release();
}

TEST(PacketCodec, BlowfishRefusesAFifteenCharacterKey)
{
    CIOBuffer::Allocator a(4096, 10);
    CBlowfishCodec bf;
    CIOBuffer* b = Packet(a, "abcde");
    const std::string before = Bytes(b);
    EXPECT_EQ(bf.Encode(b, kKey16.substr(0, 15)), 0);
    EXPECT_EQ(Bytes(b), before);
    // Even a good key does not help here: the packet has 12 + 5 = 17 bytes, fewer than the 22 that
    // the same body takes once enciphered.
    EXPECT_EQ(bf.Decode(b, kKey16), 0) << "used 17 is not above 14 + a block";
    b->Release();
    CIOBuffer* empty = Packet(a, "");
    // The empty body is accepted before the key matters: "bad" would not do for a body with bytes,
    // yet the result is 1 and byte 7 stays 0.
    EXPECT_EQ(bf.Encode(empty, "bad"), 1) << "an empty body goes out plain";
    EXPECT_EQ(empty->GetData()[7], 0);
    empty->Release();
}

TEST(PacketCodec, BlowfishLayout)
{
    CIOBuffer::Allocator a(4096, 10);
    CBlowfishCodec bf;
    CIOBuffer* b = Packet(a, "abcde");
    ASSERT_EQ(bf.Encode(b, kKey16), 1);
    // The 5 body bytes are padded to one 8-byte block, and two more bytes hold the true length: 12
    // + 8 + 2 = 22. That trailer sits at offsets 20 and 21, low byte first, and is not enciphered,
    // so it reads 5, 0.
    EXPECT_EQ(b->GetUsedLength(), 22u);
    EXPECT_EQ(GetFixPacketLength(b->GetData()), 22);
    EXPECT_EQ(b->GetData()[20], 5);
    EXPECT_EQ(b->GetData()[21], 0);
    ASSERT_EQ(bf.Decode(b, kKey16), 1);
    EXPECT_EQ(Bytes(b).substr(12), "abcde");
    // Decode takes the true length from the trailer and drops padding and trailer, so both the
    // used length and the header field return to 12 + 5 = 17.
    EXPECT_EQ(GetFixPacketLength(b->GetData()), 17);
    b->Release();
}

TEST(PacketCodec, XorEncodeThenDecodeRestoresTheBody)
{
    CIOBuffer::Allocator a(4096, 10);
    CXorCodec x;
    CIOBuffer* b = Packet(a, "some body bytes");
    ASSERT_EQ(x.Encode(b, kKey8), 1);
    EXPECT_NE(Bytes(b).substr(12), "some body bytes");
    EXPECT_EQ(b->GetData()[7], FIX_BODY_ENCIPHERED);
    ASSERT_EQ(x.Decode(b, kKey8), 1);
    EXPECT_EQ(Bytes(b).substr(12), "some body bytes");
    // XOR adds no bytes, so the length field is the same before and after.
    EXPECT_EQ(GetFixPacketLength(b->GetData()), 12 + 15);
    // A short key is read as padded with zeros, never past its end.
    ASSERT_EQ(x.Encode(b, "ab"), 1);
    ASSERT_EQ(x.Decode(b, "ab"), 1);
    EXPECT_EQ(Bytes(b).substr(12), "some body bytes");
    b->Release();
}

// Every codec, every body length up to the packet maximum, in buffers of
// exactly the capacity a packet needs and a little more: round trips, never
// grows used past the capacity (AddressSanitizer guards the block's end).
TEST(PacketCodec, RoundTripEveryLengthWithinTheCapacity)
{
    CRc4Codec rc4;
    CXorCodec x;
    CBlowfishCodec bf;
    struct Codec
    {
        CPacketCodec* codec;
        std::string key;
    } codecs[] = {{&rc4, kKey16}, {&x, kKey8}, {&bf, kKey16}};
    // The spare room decides whether Blowfish can grow the packet. A 5-byte body needs 22 bytes:
    // capacities 17 and 21 are too small and the codec has to refuse, while 29 is enough.
    for (int capacityExtra : {0, 4, 12})
    {
        // Lengths below 64 are tried one by one, then in steps of 61. As 61 leaves 5 when divided
        // by 8, the longer lengths still pass through different fillings of the last Blowfish
        // block.
        for (int n = 0; n <= FIX_MAX_BODY; n += (n < 64 ? 1 : 61))
        {
            CIOBuffer::Allocator a(12 + n + capacityExtra, 4);
            for (const Codec& c : codecs)
            {
                CIOBuffer* b = Packet(a, Body(n));
                const std::string before = Bytes(b);
                LONG r = c.codec->Encode(b, c.key);
                EXPECT_LE(b->GetUsedLength(), (DWORD)b->GetCapacity());
                if (r == 0 || !(b->GetData()[7] & FIX_BODY_ENCIPHERED))
                {
                    // Refused, or sent plain (BF's empty body): unchanged.
                    EXPECT_EQ(Bytes(b), before) << c.codec->GetId() << " " << n;
                }
                else
                {
                    EXPECT_EQ(c.codec->Decode(b, c.key), 1) << c.codec->GetId() << " " << n;
                    // The body alone is compared, since a codec may leave the enciphered bit set
                    // in the header after decoding, as RC4 does.
                    EXPECT_EQ(Bytes(b).substr(12), before.substr(12))
                        << c.codec->GetId() << " " << n;
                }
                b->Release();
            }
        }
    }
}
