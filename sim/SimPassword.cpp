/*
 * Turns typed passwords into their two transport forms and back, and checks a received form
 * against a stored digest. DecodePassword and PasswordMatches choose the form by mode, then go
 * through the scrambler or through base64 and AES. Nothing is kept between calls.
 */
#include "sim/SimPassword.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <vector>

namespace sim
{
std::string ScramblePassword(std::string_view typed)
{
    std::string text(typed);
    if (text.size() < 8)
        text.resize(8, ' ');
    unsigned counter = 0;
    for (char& c : text)
    {
        // The counter runs 0 to 8 and starts again, so the mask goes 0xFF, 0xFE and on to 0xF7
        // with a period of nine; 'A' (0x41) in first place becomes 0xBE. XOR undoes itself, which
        // is why decoding calls this same function.
        c = char((unsigned char)c ^ (unsigned char)~counter);
        counter = counter < 8 ? counter + 1 : 0;
    }
    return text;
}

namespace
{
std::string Base64(const unsigned char* data, size_t n)
{
    // The extra byte takes the terminating NUL that EVP_EncodeBlock writes; the resize below drops
    // it.
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, (int)n);
    out.resize((size_t)len);
    return out;
}

bool Unbase64(std::string_view text, std::vector<unsigned char>& out)
{
    if (text.empty() || text.size() % 4 != 0 || text.size() > 4096)
        return false;
    out.assign(text.size() / 4 * 3 + 1, 0);
    int len = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                              (int)text.size());
    if (len < 0)
        return false;
    // EVP_DecodeBlock counts the '=' padding as zero bytes.
    size_t pad = 0;
    if (text.back() == '=')
        ++pad;
    if (text.size() > 1 && text[text.size() - 2] == '=')
        ++pad;
    // For example, 44 characters ending in one '=' decode to 33 counted bytes, of which 32 are
    // data.
    out.resize((size_t)len - pad);
    return true;
}

bool Aes(bool encrypt, const unsigned char* key, const unsigned char* in, size_t n,
         std::vector<unsigned char>& out)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    // Padding adds up to one 16-byte block when enciphering, so n + 32 leaves room for both calls.
    out.assign(n + 32, 0);
    int len1 = 0, len2 = 0;
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, key, encrypt ? 1 : 0) == 1 &&
              EVP_CipherUpdate(ctx, out.data(), &len1, in, (int)n) == 1 &&
              EVP_CipherFinal_ex(ctx, out.data() + len1, &len2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return false;
    out.resize((size_t)(len1 + len2));
    return true;
}
} // namespace

std::string EncryptPassword(std::string_view typed)
{
    unsigned char key[16];
    RAND_bytes(key, sizeof key);
    for (auto& b : key)
        if (b == 255) // the client's keys never hold 255
            b = 254;
    std::vector<unsigned char> cipher;
    Aes(true, key, reinterpret_cast<const unsigned char*>(typed.data()), typed.size(), cipher);
    std::vector<unsigned char> all(key, key + 16);
    all.insert(all.end(), cipher.begin(), cipher.end());
    return Base64(all.data(), all.size());
}

bool DecryptPassword(std::string_view sent, std::string& typed)
{
    std::vector<unsigned char> raw;
    // The first 16 bytes are the key, which also serves as the IV. At least one cipher block must
    // follow, since padding gives even an empty password a full block.
    if (!Unbase64(sent, raw) || raw.size() < 32 || (raw.size() - 16) % 16 != 0)
        return false;
    std::vector<unsigned char> plain;
    if (!Aes(false, raw.data(), raw.data() + 16, raw.size() - 16, plain))
        return false;
    typed.assign(plain.begin(), plain.end());
    return true;
}

bool DecodePassword(std::string_view sent, long long mode, std::string& typed)
{
    if (mode == 3)
        return DecryptPassword(sent, typed);
    typed = ScramblePassword(sent);
    if (sent.size() == 8)
        while (!typed.empty() && typed.back() == ' ')
            typed.pop_back();
    return true;
}

std::string PasswordDigest(std::string_view typed)
{
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(typed.data()), typed.size(), md);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : md)
    {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

bool PasswordMatches(std::string_view sent, long long mode, std::string_view digestHex)
{
    if (digestHex.empty())
        return false;
    std::string typed;
    if (mode == 3 || mode == 0)
    {
        // Mode 0 tries AES first and falls through to the scrambler when the text does not
        // decipher or the digest differs.
        if (DecryptPassword(sent, typed) && PasswordDigest(typed) == digestHex)
            return true;
        if (mode == 3)
            return false;
    }
    typed = ScramblePassword(sent);
    // Compared with its blanks still on first, so an eight-character password that really ends in
    // blanks also matches.
    if (PasswordDigest(typed) == digestHex)
        return true;
    // A password shorter than 8 characters travels padded with blanks.
    if (sent.size() == 8)
    {
        while (!typed.empty() && typed.back() == ' ')
            typed.pop_back();
        return PasswordDigest(typed) == digestHex;
    }
    return false;
}
} // namespace sim
