#include "records/RandomMassFile.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>
#include <zlib.h>

#include "platform/core/File.h"
#include "platform/core/Sync.h"

// The file is read and written with positional I/O only, never through a
// mapped view: another process may shrink the file at any time, and a read
// past its end must be a failed call, not a fault. Every operation reads the
// header and directory afresh and checks each read for its full length.

namespace
{
const DWORD kHeaderSize = CRandomMassFile::HEADER_SIZE;
const DWORD kSlotSize = CRandomMassFile::SLOT_SIZE;
const DWORD kGrowth = CRandomMassFile::SLOT_GROWTH * CRandomMassFile::SLOT_SIZE; // 192
const size_t kCopyChunk = 64 * 1024; // one allocation granule per step, as the mapping did
// A deflate stream cannot expand more than 1032 times (258 bytes per two
// bits); a stored length beyond that is damage, and must not size a buffer.
const uint64_t kMaxInflateRatio = 1032;
// The text form's needed size ((length + 3) & ~3) + 4 must stay a LONG.
const DWORD kMaxBlockLength = 0x7FFFFFF0;

// Full-length positional reads and writes: a short read means the file
// ends early (cut short meanwhile) and fails the operation.
bool ReadAt(HANDLE file, uint64_t offset, void* buf, size_t n)
{
    return FileReadAt(file, buf, n, offset) == (long long)n;
}

bool WriteAt(HANDLE file, uint64_t offset, const void* buf, size_t n)
{
    return FileWriteAt(file, buf, n, offset) == (long long)n;
}

bool FileSize(HANDLE file, uint64_t& size)
{
    DWORD high = 0;
    SetLastError(0);
    DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != 0)
        return false;
    size = (uint64_t)high << 32 | low;
    return true;
}

// Cuts or extends the file to size bytes (new bytes read as zeros).
bool SetFileSize(HANDLE file, uint64_t size)
{
    LONG high = (LONG)(size >> 32);
    SetLastError(0);
    if (SetFilePointer(file, (LONG)(DWORD)size, &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != 0)
        return false;
    return SetEndOfFile(file) != FALSE;
}

WORD GetLE16(const BYTE* p)
{
    return (WORD)(p[0] | (p[1] << 8));
}
DWORD GetLE32(const BYTE* p)
{
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}
void PutLE16(BYTE* p, WORD v)
{
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
}
void PutLE32(BYTE* p, DWORD v)
{
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
    p[2] = (BYTE)(v >> 16);
    p[3] = (BYTE)(v >> 24);
}

void DecodeHeader(const BYTE* p, tagRANDOMMASSHEADER& h)
{
    h.wMagic = GetLE16(p + 0);
    h.wReserved = GetLE16(p + 2);
    h.wSlots = GetLE16(p + 4);
    h.wDirEnd = GetLE16(p + 6);
    h.dwTotal = GetLE32(p + 8);
    h.wUserLen1 = GetLE16(p + 12);
    memcpy(h.byUser1, p + 14, 32);
    h.wUserLen2 = GetLE16(p + 46);
    memcpy(h.byUser2, p + 48, 32);
}

void EncodeHeader(const tagRANDOMMASSHEADER& h, BYTE* p)
{
    PutLE16(p + 0, h.wMagic);
    PutLE16(p + 2, h.wReserved);
    PutLE16(p + 4, h.wSlots);
    PutLE16(p + 6, h.wDirEnd);
    PutLE32(p + 8, h.dwTotal);
    PutLE16(p + 12, h.wUserLen1);
    memcpy(p + 14, h.byUser1, 32);
    PutLE16(p + 46, h.wUserLen2);
    memcpy(p + 48, h.byUser2, 32);
}

void DecodeSlot(const BYTE* p, tagRANDOMMASSSLOT& s)
{
    s.dwKey = GetLE32(p + 0);
    s.dwOffset = GetLE32(p + 4);
    s.dwPacked = GetLE32(p + 8);
    s.dwLength = GetLE32(p + 12);
    s.dwAlloc = GetLE32(p + 16);
    s.dwTime = GetLE32(p + 20);
}

void EncodeSlot(const tagRANDOMMASSSLOT& s, BYTE* p)
{
    PutLE32(p + 0, s.dwKey);
    PutLE32(p + 4, s.dwOffset);
    PutLE32(p + 8, s.dwPacked);
    PutLE32(p + 12, s.dwLength);
    PutLE32(p + 16, s.dwAlloc);
    PutLE32(p + 20, s.dwTime);
}

// The header fields that make a container, checked in full-width arithmetic
// so that a slot count whose directory end would not fit 16 bits never
// passes as a wrapped value.
bool HeaderValid(const tagRANDOMMASSHEADER& h)
{
    return h.wMagic == CRandomMassFile::MAGIC &&
           (DWORD)h.wDirEnd == kHeaderSize + kSlotSize * (DWORD)h.wSlots &&
           (DWORD)h.wDirEnd <= h.dwTotal;
}

bool IsLiveKey(DWORD key)
{
    return key != CRandomMassFile::KEY_UNUSED && key != CRandomMassFile::KEY_REMOVED;
}

// A live slot is used only when everything it claims lies inside the file:
// its block after the directory and within the total size, the compressed
// bytes within the allocation, and an uncompressed length that the
// compressed bytes can produce.
bool SlotSound(const tagRANDOMMASSSLOT& s, const tagRANDOMMASSHEADER& h)
{
    if (s.dwOffset < h.wDirEnd)
        return false;
    if ((uint64_t)s.dwOffset + s.dwAlloc > h.dwTotal)
        return false;
    if (s.dwPacked > s.dwAlloc)
        return false;
    if (s.dwLength > kMaxBlockLength || (uint64_t)s.dwLength > kMaxInflateRatio * s.dwPacked)
        return false;
    return true;
}

// Reads the header of an open file into raw; true when it describes a valid
// container: at least 80 bytes, the magic, a directory end that matches the
// slot count and lies within the file, and a total size equal to the file's.
bool ReadValidHeader(HANDLE file, BYTE* raw)
{
    uint64_t size = 0;
    if (!FileSize(file, size) || size < kHeaderSize || !ReadAt(file, 0, raw, kHeaderSize))
        return false;
    tagRANDOMMASSHEADER h;
    DecodeHeader(raw, h);
    return HeaderValid(h) && h.dwTotal == size;
}

DWORD RoundUp(DWORD v, DWORD to)
{
    return (v + to - 1) / to * to;
}

// A user-text field decoded into the caller's 128-byte buffer; false when
// the stored length is outside the field or the text does not inflate to a
// terminated text of at most 127 characters.
bool DecodeUserText(WORD len, const BYTE* field, char* out)
{
    if (len == 0 || len > 32)
        return false;
    BYTE work[CRandomMassFile::USER_TEXT_SIZE];
    uLongf n = sizeof(work);
    if (uncompress(work, &n, field, len) != Z_OK)
        return false;
    const void* nul = memchr(work, 0, n);
    if (!nul)
        return false;
    memcpy(out, work, (size_t)(static_cast<const BYTE*>(nul) - work) + 1);
    return true;
}

// Compresses text with its terminator into a 32-byte field; false (field
// untouched) when the compressed form does not fit.
bool EncodeUserText(const char* text, WORD& len, BYTE* field)
{
    BYTE work[32];
    uLongf n = sizeof(work);
    if (compress(work, &n, reinterpret_cast<const Bytef*>(text), (uLong)strlen(text) + 1) != Z_OK)
        return false;
    memcpy(field, work, n);
    len = (WORD)n;
    return true;
}
} // namespace

// The header and directory as read at the start of one operation.
struct CRandomMassFile::Image
{
    tagRANDOMMASSHEADER hdr;
    std::vector<tagRANDOMMASSSLOT> slots;
};

CRandomMassFile::CRandomMassFile() : m_hFile(INVALID_HANDLE_VALUE) {}

CRandomMassFile::~CRandomMassFile()
{
    Close();
}

void CRandomMassFile::SetFilename(const char* path)
{
    Close();
    m_strFileName = path ? path : "";
}

void CRandomMassFile::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
    {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
}

BOOL CRandomMassFile::IsRandomMassFile(const char* path)
{
    if (!path || !*path)
        return FALSE;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    BYTE raw[kHeaderSize];
    BOOL valid = ReadValidHeader(file, raw);
    CloseHandle(file);
    return valid;
}

BOOL CRandomMassFile::Open()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        return TRUE;
    if (m_strFileName.IsEmpty())
        return FALSE;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE file = CreateFile(m_strFileName, GENERIC_READ | GENERIC_WRITE, share, NULL, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;

    BYTE raw[kHeaderSize];
    if (!ReadValidHeader(file, raw))
    {
        // Not a container (or a new, empty file): start afresh.
        CloseHandle(file);
        file = CreateFile(m_strFileName, GENERIC_READ | GENERIC_WRITE, share, NULL, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE)
            return FALSE;
        tagRANDOMMASSHEADER h;
        memset(&h, 0, sizeof(h));
        h.wMagic = MAGIC;
        h.wDirEnd = (WORD)kHeaderSize;
        h.dwTotal = kHeaderSize;
        EncodeHeader(h, raw);
        if (!WriteAt(file, 0, raw, kHeaderSize))
        {
            CloseHandle(file);
            return FALSE;
        }
    }
    m_hFile = file;
    return TRUE;
}

BOOL CRandomMassFile::LoadImage(Image& img)
{
    if (!Open())
        return FALSE;
    BYTE raw[kHeaderSize];
    uint64_t size = 0;
    if (!FileSize(m_hFile, size) || !ReadAt(m_hFile, 0, raw, kHeaderSize))
        return FALSE;
    DecodeHeader(raw, img.hdr);
    // The file may have changed under us since Open: a header that no longer
    // describes a container, or a file shorter than its total size, fails
    // the operation and is left as it is.
    if (!HeaderValid(img.hdr) || img.hdr.dwTotal > size)
        return FALSE;
    size_t n = img.hdr.wSlots;
    std::vector<BYTE> dir(n * kSlotSize);
    if (n && !ReadAt(m_hFile, kHeaderSize, dir.data(), dir.size()))
        return FALSE;
    img.slots.resize(n);
    for (size_t i = 0; i < n; ++i)
        DecodeSlot(dir.data() + i * kSlotSize, img.slots[i]);
    return TRUE;
}

BOOL CRandomMassFile::StoreDirectory(const Image& img)
{
    std::vector<BYTE> raw(kHeaderSize + img.slots.size() * kSlotSize);
    EncodeHeader(img.hdr, raw.data());
    for (size_t i = 0; i < img.slots.size(); ++i)
        EncodeSlot(img.slots[i], raw.data() + kHeaderSize + i * kSlotSize);
    return WriteAt(m_hFile, 0, raw.data(), raw.size());
}

// TRUE when the slot's compressed bytes inflate to exactly its stored
// length (the stream's own checksum included). Inflated in steps into a
// small buffer: only the outcome is wanted.
BOOL CRandomMassFile::BlockReadsWhole(const tagRANDOMMASSSLOT& s)
{
    if (s.dwPacked == 0 || s.dwLength == 0)
        return FALSE;
    std::vector<BYTE> packed(s.dwPacked);
    if (!ReadAt(m_hFile, s.dwOffset, packed.data(), packed.size()))
        return FALSE;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return FALSE;
    z.next_in = packed.data();
    z.avail_in = (uInt)packed.size();
    BYTE out[16384];
    uint64_t total = 0;
    int rc;
    do
    {
        z.next_out = out;
        z.avail_out = sizeof out;
        rc = inflate(&z, Z_NO_FLUSH);
        total += sizeof out - z.avail_out;
    } while (rc == Z_OK && total <= s.dwLength);
    inflateEnd(&z);
    return rc == Z_STREAM_END && total == s.dwLength;
}

// A damaged live slot is taken as removed before a change, so that no later
// step moves, measures or writes through what it claims: one that claims
// bytes outside the file or the directory, and one whose block overlaps
// another live slot's and no longer reads whole (its offset or lengths
// point into the other's block). FALSE when two blocks that both read whole
// still overlap: which of them is damaged cannot be told, and any move or
// write could go over the other one, so the change is refused.
BOOL CRandomMassFile::DropDamagedSlots(Image& img)
{
    std::vector<size_t> live;
    for (size_t i = 0; i < img.slots.size(); ++i)
    {
        tagRANDOMMASSSLOT& s = img.slots[i];
        if (s.dwKey == KEY_UNUSED)
            break;
        if (!IsLiveKey(s.dwKey))
            continue;
        if (!SlotSound(s, img.hdr))
            s.dwKey = KEY_REMOVED;
        else if (s.dwAlloc > 0)
            live.push_back(i);
    }
    auto byOffset = [&](size_t a, size_t b) { return img.slots[a].dwOffset < img.slots[b].dwOffset; };
    // Marks every slot whose block overlaps another one's; TRUE when any.
    std::vector<char> overlaps(img.slots.size(), 0);
    auto findOverlaps = [&]
    {
        std::fill(overlaps.begin(), overlaps.end(), 0);
        std::sort(live.begin(), live.end(), byOffset);
        bool any = false;
        uint64_t reach = 0; // the farthest block end so far
        size_t reacher = 0;
        for (size_t i : live)
        {
            const tagRANDOMMASSSLOT& s = img.slots[i];
            if (reach > s.dwOffset)
            {
                overlaps[i] = overlaps[reacher] = 1;
                any = true;
            }
            const uint64_t end = (uint64_t)s.dwOffset + s.dwAlloc;
            if (end > reach)
            {
                reach = end;
                reacher = i;
            }
        }
        return any;
    };
    if (!findOverlaps())
        return TRUE;
    std::vector<size_t> kept;
    for (size_t i : live)
    {
        if (overlaps[i] && !BlockReadsWhole(img.slots[i]))
            img.slots[i].dwKey = KEY_REMOVED;
        else
            kept.push_back(i);
    }
    live.swap(kept);
    return !findOverlaps();
}

BOOL CRandomMassFile::MoveBytes(Image& img, DWORD from, DWORD length, DWORD to)
{
    if (from == to)
        return TRUE;
    uint64_t end = (uint64_t)to + length;
    if (end > 0xFFFFFFFFu || (uint64_t)from + length > img.hdr.dwTotal)
        return FALSE;
    if (end > img.hdr.dwTotal)
    {
        if (!SetFileSize(m_hFile, end))
            return FALSE;
        img.hdr.dwTotal = (DWORD)end;
    }

    std::vector<BYTE> buf(std::min<size_t>(kCopyChunk, length ? length : 1));
    // Overlapping ranges: moving down copies from the front, moving up from
    // the back, so no byte is overwritten before it was copied.
    DWORD done = 0;
    while (done < length)
    {
        DWORD n = (DWORD)std::min<size_t>(buf.size(), length - done);
        DWORD src = to < from ? from + done : from + length - done - n;
        DWORD dst = to < from ? to + done : to + length - done - n;
        if (!ReadAt(m_hFile, src, buf.data(), n) || !WriteAt(m_hFile, dst, buf.data(), n))
            return FALSE;
        done += n;
    }

    for (auto& s : img.slots)
    {
        if (s.dwKey == KEY_UNUSED)
            break;
        if (IsLiveKey(s.dwKey) && s.dwOffset >= from)
            s.dwOffset += to - from; // unsigned wrap gives the downward move too
    }
    return StoreDirectory(img);
}

BOOL CRandomMassFile::MoveRandomMass(DWORD from, DWORD length, DWORD to)
{
    Image img;
    if (!LoadImage(img))
        return FALSE;
    return MoveBytes(img, from, length, to);
}

BOOL CRandomMassFile::WriteRandomMass(DWORD key, const BYTE* data, LONG length)
{
    if (length <= 0 || !data || !IsLiveKey(key))
        return FALSE;
    Image img;
    if (!LoadImage(img))
        return FALSE;

    // The compression buffer: the length raised to a multiple of 4, plus 67,
    // lowered to a multiple of 64. Data that does not compress into it is
    // refused.
    size_t bufSize = ((size_t)RoundUp((DWORD)length, 4) + 67) / 64 * 64;
    std::vector<BYTE> packed(bufSize);
    uLongf packedLen = (uLongf)bufSize;
    if (compress(packed.data(), &packedLen, data, (uLong)length) != Z_OK)
        return FALSE;
    const DWORD C = (DWORD)packedLen;
    const DWORD A = RoundUp(C, BLOCK_ALIGN);

    if (!DropDamagedSlots(img))
        return FALSE;
    const DWORD N = img.hdr.wSlots;
    int freeSlot = -1, own = -1;
    uint64_t E = img.hdr.wDirEnd;
    for (DWORD i = 0; i < N; ++i)
    {
        const tagRANDOMMASSSLOT& s = img.slots[i];
        if (s.dwKey == KEY_UNUSED || s.dwKey == KEY_REMOVED)
        {
            if (freeSlot < 0)
                freeSlot = (int)i;
            if (s.dwKey == KEY_UNUSED)
                break;
            continue;
        }
        E = std::max<uint64_t>(E, (uint64_t)s.dwOffset + s.dwAlloc);
        if (s.dwKey == key && own < 0)
            own = (int)i;
    }
    const bool needSlot = own < 0 && freeSlot < 0;
    if (needSlot && N + SLOT_GROWTH > MAX_SLOTS)
        return FALSE; // the 16-bit directory end would wrap
    const DWORD O = own >= 0 ? img.slots[own].dwOffset : 0;
    const DWORD P = own >= 0 ? img.slots[own].dwAlloc : 0;

    uint64_t S = E + A - P + (needSlot ? kGrowth : 0);
    // Room for the directory growth's move, which shifts the whole file up.
    if (S > 0xFFFFFFFFu ||
        (needSlot && (uint64_t)std::max<uint64_t>(S, img.hdr.dwTotal) + kGrowth > 0xFFFFFFFFu))
        return FALSE;
    if (img.hdr.dwTotal < S)
    {
        if (!SetFileSize(m_hFile, S))
            return FALSE;
        img.hdr.dwTotal = (DWORD)S;
        if (!StoreDirectory(img))
            return FALSE;
    }

    int slot = own >= 0 ? own : freeSlot;
    if (needSlot)
    {
        const DWORD oldEnd = img.hdr.wDirEnd;
        if (N && !MoveBytes(img, oldEnd, img.hdr.dwTotal - oldEnd, oldEnd + kGrowth))
            return FALSE;
        img.slots.resize(N + SLOT_GROWTH, tagRANDOMMASSSLOT{});
        img.hdr.wSlots = (WORD)(N + SLOT_GROWTH);
        img.hdr.wDirEnd = (WORD)(kHeaderSize + kSlotSize * (N + SLOT_GROWTH));
        slot = (int)N;
        E += kGrowth;
    }

    DWORD place;
    if (own >= 0 && A == P)
        place = O;
    else if (own >= 0)
    {
        if ((uint64_t)O + P < E)
        {
            // The old value goes before the blocks behind it are moved over
            // it: a failure from here on leaves the key absent, not pointing
            // into another block.
            img.slots[own].dwKey = KEY_REMOVED;
            if (!MoveBytes(img, O + P, img.hdr.dwTotal - (O + P), O))
                return FALSE;
            place = (DWORD)(E - P);
        }
        else
            place = O;
    }
    else
        place = (DWORD)E;

    if (!WriteAt(m_hFile, place, packed.data(), C))
    {
        StoreDirectory(img);
        return FALSE;
    }
    tagRANDOMMASSSLOT& s = img.slots[slot];
    s.dwKey = key;
    s.dwOffset = place;
    s.dwPacked = C;
    s.dwLength = (DWORD)length;
    s.dwAlloc = A;
    s.dwTime = (DWORD)time(nullptr);
    return StoreDirectory(img) ? 1 : 0;
}

LONG CRandomMassFile::ReadRandomMass(DWORD key, BYTE* buf, int size, LONG* pTime)
{
    if (!IsLiveKey(key))
        return -1;
    Image img;
    if (!LoadImage(img) || img.hdr.wSlots == 0)
        return -1;
    const tagRANDOMMASSSLOT* found = nullptr;
    for (const auto& s : img.slots)
    {
        if (s.dwKey == KEY_UNUSED)
            break;
        if (s.dwKey == key && SlotSound(s, img.hdr))
        {
            found = &s;
            break;
        }
    }
    if (!found)
        return -1;
    if (pTime)
        *pTime = (LONG)found->dwTime;
    if (found->dwOffset == 0 || found->dwPacked == 0 || found->dwLength == 0)
        return -1;

    const LONG needed = (LONG)(RoundUp(found->dwLength, 4) + 4);
    if (!buf || (size > 0 && size < needed))
        return needed;

    std::vector<BYTE> packed(found->dwPacked);
    uLongf outLen = found->dwLength;
    // The output limit is the stored length: a stream that inflates to more
    // fails with Z_BUF_ERROR, one that inflates to less is caught below.
    if (!ReadAt(m_hFile, found->dwOffset, packed.data(), packed.size()) ||
        uncompress(buf, &outLen, packed.data(), (uLong)packed.size()) != Z_OK ||
        outLen != found->dwLength)
    {
        buf[0] = 0;
        return needed;
    }
    buf[found->dwLength] = 0;
    return (LONG)found->dwLength;
}

CString CRandomMassFile::ReadRandomMass(DWORD key, LONG* pTime)
{
    LONG needed = ReadRandomMass(key, NULL, 0, pTime);
    if (needed <= 0)
        return CString();
    std::vector<BYTE> buf((size_t)needed);
    LONG got = ReadRandomMass(key, buf.data(), needed, pTime);
    // Success gives the length, which is always below the needed size; the
    // needed size itself (or more, when the block grew meanwhile) is failure.
    if (got < 0 || got >= needed)
        return CString();
    return CString(reinterpret_cast<const char*>(buf.data()));
}

int CRandomMassFile::FindKeywordIndex(DWORD key)
{
    if (!IsLiveKey(key))
        return -1;
    Image img;
    if (!LoadImage(img))
        return -1;
    for (size_t i = 0; i < img.slots.size(); ++i)
    {
        const auto& s = img.slots[i];
        if (s.dwKey == KEY_UNUSED)
            break;
        if (s.dwKey == key && SlotSound(s, img.hdr))
            return (int)i;
    }
    return -1;
}

DWORD CRandomMassFile::GetRandomMassKeyword(int index)
{
    Image img;
    if (index < 0 || !LoadImage(img) || (size_t)index >= img.slots.size())
        return 0;
    const auto& s = img.slots[(size_t)index];
    if (IsLiveKey(s.dwKey) && !SlotSound(s, img.hdr))
        return KEY_REMOVED;
    return s.dwKey;
}

void CRandomMassFile::RemoveRandomMass(DWORD key)
{
    if (!IsLiveKey(key))
        return;
    Image img;
    if (!LoadImage(img) || img.hdr.wSlots == 0 || !DropDamagedSlots(img))
        return;
    for (auto& s : img.slots)
    {
        if (s.dwKey == KEY_UNUSED)
            return;
        if (s.dwKey != key)
            continue;
        s.dwKey = KEY_REMOVED;
        const uint64_t blockEnd = (uint64_t)s.dwOffset + s.dwAlloc;
        if (s.dwOffset && s.dwAlloc && blockEnd < img.hdr.dwTotal)
            MoveBytes(img, (DWORD)blockEnd, img.hdr.dwTotal - (DWORD)blockEnd, s.dwOffset);
        else
            StoreDirectory(img);
        return;
    }
}

BOOL CRandomMassFile::GetUserInfo(char* text1, char* text2)
{
    if (text1)
        text1[0] = 0;
    if (text2)
        text2[0] = 0;
    Image img;
    if (!LoadImage(img))
        return FALSE;
    if (text1)
        DecodeUserText(img.hdr.wUserLen1, img.hdr.byUser1, text1);
    if (text2)
        DecodeUserText(img.hdr.wUserLen2, img.hdr.byUser2, text2);
    return TRUE;
}

BOOL CRandomMassFile::SetUserInfo(const char* text1, const char* text2)
{
    if (!Open())
        return FALSE;
    // Only the header is needed; the directory is not rewritten.
    BYTE raw[kHeaderSize];
    uint64_t size = 0;
    if (!FileSize(m_hFile, size) || !ReadAt(m_hFile, 0, raw, kHeaderSize))
        return FALSE;
    tagRANDOMMASSHEADER h;
    DecodeHeader(raw, h);
    if (!HeaderValid(h) || h.dwTotal > size)
        return FALSE;
    bool stored = true;
    if (text1)
        stored = EncodeUserText(text1, h.wUserLen1, h.byUser1) && stored;
    if (text2)
        stored = EncodeUserText(text2, h.wUserLen2, h.byUser2) && stored;
    EncodeHeader(h, raw);
    if (!WriteAt(m_hFile, 0, raw, kHeaderSize))
        return FALSE;
    return stored ? TRUE : FALSE;
}
