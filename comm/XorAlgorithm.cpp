/*
 * Runs one and the same XOR step over the packet body in both directions, since a second XOR with
 * the same key restores the text. Key length and header size are checked before the first write,
 * so a refused packet stays untouched. Keys enter only through SetKey, which GenerateKey also
 * uses; until then the empty key text makes both directions return false.
 */
#include "comm/XorAlgorithm.h"

#include "comm/Diagnostics.h"
#include "comm/RandomKeyText.h"

namespace OrloComm
{
namespace
{
// The XOR step cannot fail in practice; the report exists for the library's
// error-text table, which is never set.
void ReportXorFailure(LONG code)
{
    if (!GetErrorTextTable())
        return;
    std::string text;
    LookupErrorText(GetErrorTextTable(), text, code);
    ReportError(text, 2, "", "");
}
} // namespace

CXorAlgorithm::CXorAlgorithm() : CSymmetricAlgorithm("Std", "通用加密算法") {}

bool CXorAlgorithm::Encrypt(CIOBuffer* buffer)
{
    if (m_keyText.size() != kKeyLength || !buffer || buffer->GetUsedLength() < PacketHeader::kSize)
        return false;
    PacketHeader::MarkEnciphered(buffer, true);
    // The size check above keeps this unsigned subtraction from wrapping: 20 used bytes give n =
    // 8, a bare header gives 0.
    int n = (int)(buffer->GetUsedLength() - PacketHeader::kSize);
    if (XorWithKey(buffer->GetData() + PacketHeader::kSize, n, m_keyText.data()) != n)
        ReportXorFailure(-2011);
    return true;
}

bool CXorAlgorithm::Decrypt(CIOBuffer* buffer)
{
    if (m_keyText.size() != kKeyLength || !buffer || buffer->GetUsedLength() < PacketHeader::kSize)
        return false;
    int n = (int)(buffer->GetUsedLength() - PacketHeader::kSize);
    if (XorWithKey(buffer->GetData() + PacketHeader::kSize, n, m_keyText.data()) != n)
        ReportXorFailure(-2012);
    return true;
}

bool CXorAlgorithm::SetKey(const std::string& key)
{
    if (key.size() != kKeyLength)
        return false;
    m_keyText = key;
    return true;
}

bool CXorAlgorithm::GenerateKey()
{
    std::string key = MakeRandomKeyText((int)kKeyLength);
    // On an empty text the previous key stays in force.
    return !key.empty() && SetKey(key);
}
} // namespace OrloComm
