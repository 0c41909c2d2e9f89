/*
 * Seals data under a key kept in a per-user file and opens it again. Sealing fetches the key
 * through UserKey, packs description and data into one plaintext and has Gcm encrypt it into a
 * freshly allocated block; opening takes the same layout apart in reverse. Both directions share
 * the layout constants and the order in which Gcm is fed, so a change to either makes existing
 * blobs unreadable. Keys and plaintext live in Secret objects, and the caller's out is filled in
 * only once everything has succeeded.
 */
#include "platform/core/DataProtection.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/Sync.h"
#include "platform/core/WinError.h"

namespace
{
// Blob: magic "BCDP", version 1, 12-byte nonce, ciphertext, 16-byte tag.
// The plaintext is the description (u32 count of UTF-16 units, the units)
// followed by the data; magic, version and entropy are authenticated.
const unsigned char kMagic[5] = {'B', 'C', 'D', 'P', 1};
constexpr size_t kNonce = 12, kTag = 16, kKey = 32;
// 5 + 12 + 16 = 33, so a blob is 33 bytes longer than its plaintext.
constexpr size_t kOverhead = sizeof kMagic + kNonce + kTag;

// Plain bytes that are wiped when they go.
struct Secret
{
    std::vector<unsigned char> b;
    // Runs on every return path, so failure returns need no wiping of their own. Size the vector
    // once, before secret bytes go in: growing it later would free the old storage unwiped.
    ~Secret()
    {
        if (!b.empty())
            OPENSSL_cleanse(b.data(), b.size());
    }
};

std::string KeyFolder()
{
    const char* xdg = getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && xdg[0] == '/')
        base = xdg;
    else
    {
        const char* home = getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/share";
    }
    // Makes "/data" and "/data/" give the same folder. base is never empty here, so back() is
    // valid.
    if (base.back() != '/')
        base += '/';
    return base + "Brindlecove/";
}

// Reads the key; false with the error set when the file is absent
// (ERROR_FILE_NOT_FOUND) or not a private key file of this user.
bool ReadKey(const std::string& path, Secret* key)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        // UserKey makes a new key on ERROR_FILE_NOT_FOUND alone, so every other failure, a refused
        // symbolic link (ELOOP) included, must map to something else.
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    struct stat st;
    // Checked on the open descriptor rather than the path, so the file examined is the file read.
    // The mask 077 lets mode 0600 pass and refuses 0640.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
              (st.st_mode & 077) == 0;
    if (!ok)
        SetLastError(ERROR_ACCESS_DENIED);
    else if (st.st_size != (off_t)kKey)
    {
        SetLastError(ERROR_INVALID_DATA);
        ok = false;
    }
    if (ok)
    {
        key->b.resize(kKey);
        ssize_t n = ::read(fd, key->b.data(), kKey);
        ok = n == (ssize_t)kKey;
        if (!ok)
            SetLastError(ERROR_READ_FAULT);
    }
    ::close(fd);
    return ok;
}

// The user's key, made when there is none. Two processes making it at once
// agree: each writes a new file beside it and links it into place, and the
// one that finds a key already there takes that one.
bool UserKey(Secret* key)
{
    std::string folder = KeyFolder();
    std::string path = folder + "protect.key";
    if (ReadKey(path, key))
        return true;
    if (GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;
    if (!CreateFolderPath(folder, true))
        return false;
    Secret fresh;
    fresh.b.resize(kKey);
    if (RAND_bytes(fresh.b.data(), (int)kKey) != 1)
    {
        SetLastError(ERROR_GEN_FAILURE);
        return false;
    }
    std::string tmp = folder + "protect.key." + std::to_string(getpid()) + ".new";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return false;
    }
    // The key is complete and on disk before it gets its final name, so another process never
    // reads half a key.
    bool written = ::write(fd, fresh.b.data(), kKey) == (ssize_t)kKey && ::fsync(fd) == 0;
    ::close(fd);
    int linked = written ? ::link(tmp.c_str(), path.c_str()) : -1;
    // Saved because unlink may overwrite errno.
    int err = errno;
    ::unlink(tmp.c_str());
    if (!written || (linked != 0 && err != EEXIST))
    {
        SetLastError(written ? Win32ErrorFromErrno(err) : ERROR_WRITE_FAULT);
        return false;
    }
    // Read back instead of returning fresh: if another process linked its key first, fresh is on
    // no disk and anything sealed with it would be lost.
    return ReadKey(path, key);
}

bool ValidBlob(const DATA_BLOB* b)
{
    // An empty blob may have a null pointer; a nonzero length may not.
    return b && (b->cbData == 0 || b->pbData);
}

// AES-256-GCM; false when the tag does not verify (decrypting) or the
// library fails.
bool Gcm(bool encrypt, const Secret& key, const unsigned char* nonce, const DATA_BLOB* entropy,
         const unsigned char* in, size_t n, unsigned char* out, unsigned char* tag)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    int len = 0;
    // The cipher is chosen first without a key, because the nonce length has to be set before the
    // nonce is passed. An update with a null output feeds data that is authenticated but not
    // encrypted.
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr,
                                encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, (int)kNonce, nullptr) == 1 &&
              EVP_CipherInit_ex(ctx, nullptr, nullptr, key.b.data(), nonce, encrypt ? 1 : 0) == 1 &&
              EVP_CipherUpdate(ctx, nullptr, &len, kMagic, (int)sizeof kMagic) == 1;
    if (ok && entropy && entropy->cbData)
        ok = EVP_CipherUpdate(ctx, nullptr, &len, entropy->pbData, (int)entropy->cbData) == 1;
    if (ok && n)
        ok = EVP_CipherUpdate(ctx, out, &len, in, (int)n) == 1;
    // The expected tag must be in place before the final call, which does the comparison. Until
    // then out holds unverified plaintext, which the caller must discard on failure.
    if (ok && !encrypt)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, (int)kTag, tag) == 1;
    if (ok)
        ok = EVP_CipherFinal_ex(ctx, out + n, &len) == 1;
    // The tag exists only after the final call.
    if (ok && encrypt)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, (int)kTag, tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}
} // namespace

BOOL CryptProtectData(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, void*, void*,
                      DWORD flags, DATA_BLOB* out)
{
    if (!ValidBlob(in) || !out || (entropy && !ValidBlob(entropy)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (flags & CRYPTPROTECT_LOCAL_MACHINE)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    size_t units = 0;
    while (description && description[units])
        ++units;
    // Keeps the whole blob within 0x7FFFFFFF bytes, so the int casts in Gcm cannot overflow. The
    // cap on units also keeps the subtraction from wrapping.
    if (units > 0xFFFF || in->cbData > 0x7FFFFFFFu - kOverhead - 4 - 2 * units)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Secret key;
    if (!UserKey(&key))
        return FALSE;
    Secret plain;
    // A description of 2 units with 3 data bytes takes 4 + 4 + 3 = 11 bytes, and the blob 44.
    plain.b.resize(4 + 2 * units + in->cbData);
    // Low byte first, whatever the host's order: 258 units are stored as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        plain.b[i] = (unsigned char)(units >> (8 * i));
    for (size_t i = 0; i < units; ++i)
    {
        plain.b[4 + 2 * i] = (unsigned char)description[i];
        plain.b[5 + 2 * i] = (unsigned char)(description[i] >> 8);
    }
    if (in->cbData)
        memcpy(plain.b.data() + 4 + 2 * units, in->pbData, in->cbData);
    size_t total = kOverhead + plain.b.size();
    auto* blob = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, total));
    if (!blob)
        return FALSE;
    memcpy(blob, kMagic, sizeof kMagic);
    unsigned char* nonce = blob + sizeof kMagic;
    unsigned char* body = nonce + kNonce;
    // Each blob needs a fresh nonce, since GCM loses its protection when one repeats under the
    // same key. The tag goes directly behind the ciphertext.
    if (RAND_bytes(nonce, (int)kNonce) != 1 || !Gcm(true, key, nonce, entropy, plain.b.data(),
                                                    plain.b.size(), body, body + plain.b.size()))
    {
        LocalFree(blob);
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    out->cbData = (DWORD)total;
    out->pbData = blob;
    return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, void*, void*, DWORD,
                        DATA_BLOB* out)
{
    // Cleared before any check, so a failed call leaves no stale pointer to free.
    if (description)
        *description = nullptr;
    if (!ValidBlob(in) || !out || (entropy && !ValidBlob(entropy)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The shortest valid blob is 33 + 4 = 37 bytes: no description units and no data. This also
    // keeps n - 4 below from wrapping.
    if (in->cbData < kOverhead + 4 || memcmp(in->pbData, kMagic, sizeof kMagic) != 0)
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    Secret key;
    if (!UserKey(&key))
        return FALSE;
    const unsigned char* nonce = in->pbData + sizeof kMagic;
    const unsigned char* body = nonce + kNonce;
    size_t n = in->cbData - kOverhead;
    Secret plain;
    plain.b.resize(n);
    unsigned char tag[kTag];
    memcpy(tag, body + n, kTag);
    if (!Gcm(false, key, nonce, entropy, body, n, plain.b.data(), tag))
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    size_t units =
        plain.b[0] | (plain.b[1] << 8) | ((size_t)plain.b[2] << 16) | ((size_t)plain.b[3] << 24);
    // Dividing avoids an overflow in 2 * units. With n = 11 at most 3 units fit; 2 units leave 3
    // bytes of data.
    if (units > (n - 4) / 2)
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    size_t dataLen = n - 4 - 2 * units;
    auto* data = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, dataLen));
    if (!data)
        return FALSE;
    if (dataLen)
        memcpy(data, plain.b.data() + 4 + 2 * units, dataLen);
    if (description)
    {
        auto* text = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, (units + 1) * sizeof(WCHAR)));
        if (!text)
        {
            // The block already holds plaintext, so it is wiped before it is freed.
            OPENSSL_cleanse(data, dataLen);
            LocalFree(data);
            return FALSE;
        }
        for (size_t i = 0; i < units; ++i)
            text[i] = (WCHAR)(plain.b[4 + 2 * i] | (plain.b[5 + 2 * i] << 8));
        // The terminator is not stored in the blob, hence the extra unit allocated.
        text[units] = 0;
        *description = text;
    }
    out->cbData = (DWORD)dataLen;
    out->pbData = data;
    return TRUE;
}
