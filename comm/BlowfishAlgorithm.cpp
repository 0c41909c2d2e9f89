/*
 * Enciphers and deciphers the body of a packet in place, leaving the header in front of it
 * readable. The class keeps one key schedule between calls, while the two free functions make one
 * for a single packet and wipe it. Both ways end in EncryptWith and DecryptWith, which must agree
 * on the padding and on the 2-byte trailer that carries the plain length.
 */
#include "comm/BlowfishAlgorithm.h"

#include <cstring>

// Blowfish has no home in OpenSSL 3's default provider; the low-level calls
// still carry it without loading the legacy provider into the whole
// process, and they let the key schedule be made once per key. They are
// marked deprecated, so only this file turns that warning off.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include "comm/RandomKeyText.h"

namespace OrloComm
{
struct CBlowfishAlgorithm::Schedule
{
    BF_KEY key;
};

namespace
{
constexpr DWORD kTrailer = 2;

// Only the first 8 characters of the key text enter the schedule; the callers pass the other 8 as
// the IV.
void MakeSchedule(BF_KEY* schedule, const std::string& key)
{
    BF_set_key(schedule, 8, reinterpret_cast<const unsigned char*>(key.data()));
}

bool EncryptWith(CIOBuffer* buffer, const BF_KEY* schedule, const char* ivText)
{
    // A body of 32768 bytes or more reads as negative here and, like an
    // empty body, goes out plain.
    int16_t plain = (int16_t)(uint16_t)(buffer->GetUsedLength() - PacketHeader::kSize);
    if (plain <= 0)
        return true;
    DWORD length = (DWORD)plain;
    // The outer % 8 makes the padding 0 for a body that is already a multiple of 8. A body of 13
    // bytes gets 3, which makes 16 bytes of ciphertext and a trailer of 0D 00.
    DWORD pad = (8 - length % 8) % 8;
    DWORD room = (DWORD)buffer->GetCapacity() - buffer->GetUsedLength();
    // A used length above the capacity would wrap room round to a huge number, so it is tested
    // first.
    if (buffer->GetUsedLength() > (DWORD)buffer->GetCapacity() || room <= pad + 4)
        return false;
    BYTE* body = buffer->GetData() + PacketHeader::kSize;
    memset(body + length, 0, pad);
    unsigned char iv[8];
    // BF_cbc_encrypt overwrites the IV it is given, so it works on a copy and the key text stays
    // as it was for the next packet.
    memcpy(iv, ivText, 8);
    BF_cbc_encrypt(body, body, (long)(length + pad), schedule, iv, BF_ENCRYPT);
    // The padding must count as used before AddData, so that the trailer lands behind the
    // ciphertext and not on top of its last bytes.
    buffer->AddUsed(pad);
    BYTE trailer[kTrailer] = {(BYTE)(length & 0xFF), (BYTE)(length >> 8)};
    buffer->AddData(trailer, kTrailer);
    PacketHeader::MarkEnciphered(buffer, true);
    PacketHeader::StoreLength(buffer);
    return true;
}

bool DecryptWith(CIOBuffer* buffer, const BF_KEY* schedule, const char* ivText)
{
    DWORD used = buffer->GetUsedLength();
    if (used <= PacketHeader::kSize + kTrailer || used > (DWORD)buffer->GetCapacity())
        return false;
    const BYTE* data = buffer->GetData();
    int16_t plain = (int16_t)(uint16_t)(data[used - 2] | (data[used - 1] << 8));
    DWORD cipher = used - PacketHeader::kSize - kTrailer;
    // All checks come before the body is touched, so a refused packet is unchanged. The trailer
    // itself is not enciphered and can be read first.
    if (cipher % 8 != 0 || plain < 0 || (DWORD)plain > cipher)
        return false;
    BYTE* body = buffer->GetData() + PacketHeader::kSize;
    unsigned char iv[8];
    memcpy(iv, ivText, 8);
    BF_cbc_encrypt(body, body, (long)cipher, schedule, iv, BF_DECRYPT);
    // Sets the used length anew, which drops padding and trailer: 30 used bytes with a trailer of
    // 13 become 12 + 13 = 25.
    buffer->Empty();
    buffer->AddUsed(PacketHeader::kSize + (DWORD)plain);
    PacketHeader::StoreLength(buffer);
    return true;
}
} // namespace

CBlowfishAlgorithm::CBlowfishAlgorithm() : CSymmetricAlgorithm("BF", "Blowfish") {}

CBlowfishAlgorithm::~CBlowfishAlgorithm()
{
    // Freeing the memory would leave the key schedule readable in it, so it is wiped first.
    if (m_schedule)
        OPENSSL_cleanse(m_schedule.get(), sizeof(Schedule));
}

bool CBlowfishAlgorithm::Encrypt(CIOBuffer* buffer)
{
    if (!m_schedule || !buffer)
        return false;
    return EncryptWith(buffer, &m_schedule->key, m_keyText.data() + 8);
}

bool CBlowfishAlgorithm::Decrypt(CIOBuffer* buffer)
{
    if (!m_schedule || !buffer)
        return false;
    return DecryptWith(buffer, &m_schedule->key, m_keyText.data() + 8);
}

bool CBlowfishAlgorithm::SetKey(const std::string& key)
{
    // A key text of the wrong length leaves the earlier key in force.
    if (key.size() != kKeyLength)
        return false;
    auto schedule = std::make_unique<Schedule>();
    MakeSchedule(&schedule->key, key);
    if (m_schedule)
        OPENSSL_cleanse(m_schedule.get(), sizeof(Schedule));
    m_schedule = std::move(schedule);
    m_keyText = key;
    return true;
}

bool CBlowfishAlgorithm::GenerateKey()
{
    // An empty text means that no key could be made; the earlier key then stays.
    std::string key = MakeRandomKeyText((int)kKeyLength);
    return !key.empty() && SetKey(key);
}

bool BlowfishEncryptPacket(CIOBuffer* buffer, const std::string& key)
{
    if (!buffer || key.size() != CBlowfishAlgorithm::kKeyLength)
        return false;
    BF_KEY schedule;
    MakeSchedule(&schedule, key);
    bool ok = EncryptWith(buffer, &schedule, key.data() + 8);
    // Wiped whether or not the packet was enciphered, since the schedule lies on the stack.
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return ok;
}

bool BlowfishDecryptPacket(CIOBuffer* buffer, const std::string& key)
{
    if (!buffer || key.size() != CBlowfishAlgorithm::kKeyLength)
        return false;
    BF_KEY schedule;
    MakeSchedule(&schedule, key);
    bool ok = DecryptWith(buffer, &schedule, key.data() + 8);
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return ok;
}
} // namespace OrloComm
