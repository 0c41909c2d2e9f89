// A minimal client of the trading protocol written from the wire format
// (not the client library), so the server is checked on its own.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zlib.h>

#include <vector>

#include "sim/SimServer.h"

namespace simtest
{
using namespace sim;
// Speaks the trading protocol over one loopback socket, building and reading packets itself. A
// connection starts in clear; once Handshake has agreed a key, bodies are enciphered on the way
// out, and on the way in wherever the header says so. Call is Send followed by ReadAnswer, which
// gathers packets into rows until the answer ends. Handshake must come before requests that need
// the key, and one answer should be read before the next request goes out, since answers are not
// matched to request ids.
class WireClient
{
public:
    explicit WireClient(int port)
    {
        // The object owns this descriptor until its destructor closes it.
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A silent server makes recv fail after five seconds, so a test ends with an incomplete
        // answer and does not hang.
        timeval tv{5, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        m_ok = connect(m_fd, (sockaddr*)&a, sizeof a) == 0;
    }
    ~WireClient() { close(m_fd); }
    bool ok() const { return m_ok; }

    void Send(int function, Items items, uint8_t kind = kKindRequest, bool control = false)
    {
        // Item 8, with the station text, and item 35, with the function, precede the caller's
        // items, which keep their order.
        Items body;
        body.Add(8, "3|00009999|8|" + m_station + "|1|1|0|1|").Add(35, function);
        for (auto& [t, v] : items.list())
            body.Add(t, v);
        std::string b = body.Body();
        Header h;
        // Ids start at 1 and are shared with SendBody, so no two packets of a connection have the
        // same one.
        h.id = ++m_id;
        h.kind = kind;
        h.msgFlags = control ? kMsgControl : 0;
        // An empty key means the handshake is not finished and the body has to go in clear.
        if (!m_key.empty())
        {
            XorStd(b, 0, m_key);
            h.bodyFlags |= kBodyEnciphered;
        }
        std::string p = MakePacket(h, b);
        // A gtest ASSERT returns from this function only; a caller still goes on to read, and then
        // sees a failed read.
        ASSERT_EQ(send(m_fd, p.data(), p.size(), MSG_NOSIGNAL), (ssize_t)p.size());
    }

    // Sends a body as it is (enciphered when keyed), for malformed requests.
    void SendBody(std::string b)
    {
        Header h;
        h.id = ++m_id;
        if (!m_key.empty())
        {
            XorStd(b, 0, m_key);
            h.bodyFlags |= kBodyEnciphered;
        }
        std::string p = MakePacket(h, b);
        ASSERT_EQ(send(m_fd, p.data(), p.size(), MSG_NOSIGNAL), (ssize_t)p.size());
    }

    // Next packet; body deciphered. False when the link ended or timed out.
    bool Read(Header& h, std::string& body)
    {
        std::string head;
        if (!ReadExact(head, 12))
            return false;
        // The length in the header counts the header itself: 40 means 28 body bytes follow, and 12
        // means an empty body.
        h = ReadHeader(reinterpret_cast<const unsigned char*>(head.data()));
        // Checked before the subtraction below, which would wrap round for a length under 12.
        if (h.length < 12 || h.length > 4096)
            return false;
        if (!ReadExact(body, h.length - 12u))
            return false;
        // XorStd undoes itself when applied again with the same key, so the call is the same as in
        // Send.
        if (h.bodyFlags & kBodyEnciphered)
            XorStd(body, 0, m_key);
        return true;
    }

    // Reads a single packet as one row, and gives an empty row when the read fails. Pushes are not
    // set aside here as they are in ReadAnswer.
    Items ReadRow(Header* hout = nullptr)
    {
        Header h;
        std::string body;
        Items items;
        if (Read(h, body))
            ParseItems(body, items);
        if (hout)
            *hout = h;
        return items;
    }

    // Two control requests in clear: the first brings the server's modulus and a challenge, the
    // second returns the login record under RSA and a digest of the challenge written twice. A
    // refusal at either step leaves the key empty and copies item 241 to the caller if asked.
    bool Handshake(const RsaKeyPair& key, const std::string& user = "quembly",
                   const std::string& pass = "horplane", std::string* refusal = nullptr)
    {
        Send(9, Items().Add(235, "RSA1024").Add(230, "3"), kKindRequest, true);
        Items first = ReadRow();
        if (first.GetLong(507) < 1)
        {
            if (refusal)
                *refusal = first.Get(241);
            return false;
        }
        // A wrong modulus is reported as a test failure, but the handshake carries on.
        EXPECT_EQ(first.Get(242), key.ModulusHex());
        std::string challenge = first.Get(389);
        // The third field is the cipher key and must equal the one stored in m_key below, or
        // neither side could read the other.
        std::string record = user + "," + pass + ",ABCDEFGH,0,Std,Std,test,2.0,test,";
        Send(8, Items().Add(245, key.EncryptHex(record)).Add(390, Md5HexUpper(challenge + challenge)),
             kKindRequest, true);
        Items second = ReadRow();
        if (second.GetLong(507) < 1)
        {
            if (refusal)
                *refusal = second.Get(241);
            return false;
        }
        // Set only after the second answer, because both handshake requests must leave
        // unenciphered.
        m_key = "ABCDEFGH";
        return true;
    }

    // Sends a request and reads its whole answer: every record up to the
    // last packet, compressed answers inflated and compact records given
    // their tags from the first record.
    std::vector<Items> Call(int function, Items items, uint8_t kind = kKindRequest)
    {
        Send(function, std::move(items), kind);
        return ReadAnswer();
    }

    std::vector<Items> ReadAnswer()
    {
        std::vector<Items> rows;
        std::string zipped;
        // Lives for one answer only, so tags learned from one function are not applied to the
        // next.
        std::vector<int> compactTags;
        m_lastCompressed = false;
        for (;;)
        {
            Header h;
            std::string body;
            if (!Read(h, body))
            {
                // Rows received before the break are still returned; LastAnswerComplete tells them
                // from a whole answer.
                m_lastAnswerComplete = false;
                return rows;
            }
            // A push may arrive between the packets of an answer. It is kept for Pushes and must
            // not count as a row.
            if (h.kind == kKindPush)
            {
                m_pushes.push_back(body);
                continue;
            }
            if (h.bodyFlags & kBodyCompressed)
            {
                // The pieces form one zlib stream, so nothing can be inflated until the last piece
                // is in.
                zipped += body;
                if (!(h.bodyFlags & kBodyLastPiece))
                    continue;
                // Far larger than the 32768 limit checked below, so an oversized answer fails on
                // that check with its message and not on a full buffer.
                std::vector<unsigned char> out(1 << 20);
                uLongf len = out.size();
                EXPECT_EQ(uncompress(out.data(), &len, (const Bytef*)zipped.data(), zipped.size()),
                          Z_OK);
                EXPECT_LE(len, 32768u) << "the client inflates into 32768 bytes";
                m_lastCompressed = true;
                size_t at = 0;
                while (at + 12 <= len)
                {
                    Header inner = ReadHeader(out.data() + at);
                    // A length under 12 would stall or misplace the walk, and one past the end
                    // would read beyond the inflated bytes.
                    if (inner.length < 12 || at + inner.length > len)
                        break;
                    std::string b((const char*)out.data() + at + 12, inner.length - 12u);
                    AddRecord(rows, inner, b, compactTags);
                    at += inner.length;
                }
                m_lastAnswerComplete = true;
                return rows;
            }
            AddRecord(rows, h, body, compactTags);
            if (h.msgFlags & kMsgLast)
            {
                m_lastAnswerComplete = true;
                return rows;
            }
        }
    }
    bool LastAnswerComplete() const { return m_lastAnswerComplete; }
    // The station text the requests carry in their header item.
    void SetStation(const std::string& station) { m_station = station; }
    bool LastCompressed() const { return m_lastCompressed; }
    std::vector<std::string>& Pushes() { return m_pushes; }

private:
    // Turns one record into a row. The first compact record carries tags and values and fills
    // compactTags; later compact ones carry values alone, matched to those tags by position.
    void AddRecord(std::vector<Items>& rows, const Header& h, const std::string& body,
                   std::vector<int>& compactTags)
    {
        // An empty closing packet only ends the answer and adds no row.
        if (body.empty() && (h.msgFlags & kMsgClosing))
            return;
        Items items;
        if ((h.bodyFlags & kBodyCompact) && !compactTags.empty())
        {
            size_t start = 0, i = 0;
            // Each value ends with SOH. With tags 507 and 508, the body "1", SOH, "ok", SOH gives
            // 507 = "1" from offset 0 and 508 = "ok" from offset 2. Values beyond the known tags
            // are dropped.
            for (size_t k = 0; k < body.size(); ++k)
                if (body[k] == SOH)
                {
                    if (i < compactTags.size())
                        items.Add(compactTags[i], body.substr(start, k - start));
                    ++i;
                    start = k + 1;
                }
        }
        else
        {
            EXPECT_TRUE(ParseItems(body, items));
            if (h.bodyFlags & kBodyCompact)
                for (auto& [t, v] : items.list())
                    compactTags.push_back(t);
        }
        rows.push_back(items);
    }
    bool m_lastAnswerComplete = false;
    std::string m_station = "127.0.0.1";
    bool m_lastCompressed = false;
    // Deciphered bodies in order of arrival; they pile up across calls until the test clears them.
    std::vector<std::string> m_pushes;

    // Loops because TCP may deliver fewer bytes than asked for. A closed link, an error and the
    // timeout all return false, and buf then has size n without being fully filled.
    bool ReadExact(std::string& buf, size_t n)
    {
        buf.resize(n);
        size_t got = 0;
        while (got < n)
        {
            ssize_t r = recv(m_fd, buf.data() + got, n - got, 0);
            if (r <= 0)
                return false;
            got += (size_t)r;
        }
        return true;
    }
    int m_fd;
    bool m_ok = false;
    int m_id = 0;
    // Empty until the handshake succeeds, which is what switches enciphering on.
    std::string m_key;
};
} // namespace simtest
