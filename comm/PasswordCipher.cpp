#include "comm/PasswordCipher.h"

#include <cstring>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "comm/Base64Encoder.h"

namespace OrloComm
{
bool Base64Encode(const BYTE* bytes, int n, char* out, int capacity)
{
    if (n < 0 || !out || capacity < 0 || (size_t)capacity < CBase64Encoder::EncodedSize(n, false))
        return false;
    CBase64Encoder().Encode(bytes, n, out, false);
    return true;
}

bool AesCbcCrypt(const BYTE* input, BYTE* output, int length, const BYTE key[16], BYTE iv[16],
                 int encrypt, int* outLength)
{
    *outLength = 0;
    if (length < 0 || (!encrypt && (length == 0 || length % 16 != 0)))
        return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    bool ok = false;
    int n = 0, tail = 0;
    // Padding is done here, not by OpenSSL, so that the decrypting side can
    // check the pad before it trusts the length it gives.
    if (EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx, 0) == 1)
    {
        if (encrypt)
        {
            int pad = 16 - length % 16;
            std::vector<BYTE> plain((size_t)length + pad, (BYTE)pad);
            if (length)
                memcpy(plain.data(), input, (size_t)length);
            ok = EVP_CipherUpdate(ctx, output, &n, plain.data(), (int)plain.size()) == 1 &&
                 EVP_CipherFinal_ex(ctx, output + n, &tail) == 1;
            OPENSSL_cleanse(plain.data(), plain.size());
            if (ok)
                memcpy(iv, output + plain.size() - 16, 16);
        }
        else
        {
            BYTE lastBlock[16];
            memcpy(lastBlock, input + length - 16, 16);
            ok = EVP_CipherUpdate(ctx, output, &n, input, length) == 1 &&
                 EVP_CipherFinal_ex(ctx, output + n, &tail) == 1;
            if (ok)
            {
                memcpy(iv, lastBlock, 16);
                // The pad length comes from the peer: outside 1..16, or pad
                // bytes that differ, would run the zeroing past the block.
                int pad = output[length - 1];
                for (int i = 1; ok && i <= 16; ++i)
                    ok = pad >= 1 && pad <= 16 && (i > pad || output[length - i] == pad);
                if (ok)
                {
                    memset(output + length - pad, 0, (size_t)pad);
                    *outLength = length - pad;
                }
            }
        }
    }
    EVP_CIPHER_CTX_free(ctx);
    if (ok && encrypt)
        *outLength = n + tail;
    return ok;
}

std::string EncryptPassword(const char* text)
{
    if (!text)
        text = "";
    // Key bytes lie in 0..254, the range the server expects; a drawn 255 is
    // drawn again so that the rest stay uniform.
    BYTE key[16];
    for (int i = 0; i < 16;)
    {
        BYTE b;
        if (RAND_bytes(&b, 1) != 1)
            return "";
        if (b != 255)
            key[i++] = b;
    }
    int length = (int)strlen(text);
    std::vector<BYTE> out(16 + (size_t)length + 16);
    memcpy(out.data(), key, 16);
    BYTE iv[16];
    memcpy(iv, key, 16);
    int n = 0;
    bool ok = AesCbcCrypt((const BYTE*)text, out.data() + 16, length, key, iv, 1, &n);
    OPENSSL_cleanse(key, sizeof key);
    std::string result;
    if (ok)
    {
        std::vector<char> encoded(CBase64Encoder::EncodedSize(16 + n, false));
        Base64Encode(out.data(), 16 + n, encoded.data(), (int)encoded.size());
        result = encoded.data();
    }
    OPENSSL_cleanse(out.data(), out.size());
    return result;
}
} // namespace OrloComm
