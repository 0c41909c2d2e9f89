// CRandomMassFile: a file of zlib-compressed byte blocks, each under a 32-bit
// key, with two short user texts in its header; kept compact on every change.
#pragma once

#include "platform/core/CString.h"
#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

// On-disk layout; every integer is little-endian. The structures describe the
// bytes; the file is read and written through explicit byte encoding, so host
// order and padding never reach the disk.
#pragma pack(push, 1)
struct tagRANDOMMASSHEADER
{
    WORD wMagic;      // 0x5241, the bytes 'A', 'R'
    WORD wReserved;   // 0
    WORD wSlots;      // number of directory slots
    WORD wDirEnd;     // 80 + 24 * wSlots
    DWORD dwTotal;    // total size of the file in bytes
    WORD wUserLen1;   // compressed length of user text 1; 0 = none
    BYTE byUser1[32]; // user text 1, compressed with its terminator
    WORD wUserLen2;
    BYTE byUser2[32];
};
struct tagRANDOMMASSSLOT
{
    DWORD dwKey;    // 0 = never used, 0xFFFFFFFF = removed
    DWORD dwOffset; // offset of the block in the file
    DWORD dwPacked; // compressed length
    DWORD dwLength; // uncompressed length
    DWORD dwAlloc;  // compressed length raised to a multiple of 64
    DWORD dwTime;   // last write, seconds since 1970-01-01 UTC
};
#pragma pack(pop)
static_assert(sizeof(tagRANDOMMASSHEADER) == 80, "container header is 80 bytes");
static_assert(sizeof(tagRANDOMMASSSLOT) == 24, "container slot is 24 bytes");

class AFX_EXT_CLASS CRandomMassFile
{
public:
    enum : DWORD
    {
        MAGIC = 0x5241,
        KEY_UNUSED = 0,
        KEY_REMOVED = 0xFFFFFFFF,
    };
    // The directory grows 8 slots at a time and its end is a 16-bit field:
    // 80 + 24 * 2720 is the last end that the next growth cannot wrap.
    enum
    {
        HEADER_SIZE = 80,
        SLOT_SIZE = 24,
        SLOT_GROWTH = 8,
        MAX_SLOTS = 2720,
        BLOCK_ALIGN = 64,
        USER_TEXT_SIZE = 128,
    };

    CRandomMassFile();
    virtual ~CRandomMassFile();
    CRandomMassFile(const CRandomMassFile&) = delete;
    CRandomMassFile& operator=(const CRandomMassFile&) = delete;

    // Sets the container's path and closes any open file.
    void SetFilename(const char* path);
    void Close();

    // TRUE when the file at path is a valid container (size >= 80, magic,
    // directory end matching the slot count and within the file, total size
    // equal to the file size). The file is opened for reading only.
    static BOOL IsRandomMassFile(const char* path);

    // Opens the container, creating it when missing. A file at the path that
    // is not a valid container is replaced by an empty one (its content is
    // lost): callers that must keep such a file test IsRandomMassFile first.
    // TRUE when open. Every operation below calls it first.
    BOOL Open();

    // Stores or replaces the block of key. Refused (0, file unchanged) for
    // length <= 0, the keys 0 and 0xFFFFFFFF, data whose compressed form does
    // not fit the compression buffer, a directory that would need more than
    // MAX_SLOTS slots, a file that would pass 4 GiB, a directory in which two
    // blocks that both read whole overlap (damage that no change may move
    // or write through), or a failed I/O. 1 when stored. A damaged slot
    // (claiming bytes outside the file, or overlapping another block with a
    // block that no longer reads whole) is taken as removed first.
    BOOL WriteRandomMass(DWORD key, const BYTE* data, LONG length);

    // Reads the block of key into buf and puts a NUL after it. Returns the
    // uncompressed length on success; -1 when the key is invalid or absent or
    // the container cannot be opened; the needed size (length raised to a
    // multiple of 4, plus 4) when buf is NULL or 0 < size < needed (nothing
    // read) and when the block cannot be inflated to exactly its stored
    // length (buf then holds an empty text). size <= 0: the caller vouches
    // that buf holds the needed size. *pTime (when given) gets the block's
    // time whenever the key is found.
    LONG ReadRandomMass(DWORD key, BYTE* buf, int size, LONG* pTime);
    // The block as text up to its first NUL; "" when absent or unreadable.
    CString ReadRandomMass(DWORD key, LONG* pTime = NULL);

    // Slot index of key among the used slots; -1 when absent (or its slot is
    // damaged), for the keys 0 and 0xFFFFFFFF, or when the container cannot be
    // opened.
    int FindKeywordIndex(DWORD key);
    // Key of slot index (0 and 0xFFFFFFFF included; a damaged slot reads as
    // removed); 0 when index is outside the directory or the container cannot
    // be opened.
    DWORD GetRandomMassKeyword(int index);
    // Removes the block of key and moves the following blocks down over it;
    // nothing in a directory that WriteRandomMass would refuse.
    void RemoveRandomMass(DWORD key);

    // Decodes the user texts into the given buffers (USER_TEXT_SIZE bytes
    // each; NULL skips). Each given buffer is emptied first and left empty when
    // its text is absent or cannot be decoded. TRUE when the container is open.
    BOOL GetUserInfo(char* text1, char* text2);
    // Stores the user texts (NULL leaves that text unchanged). A text whose
    // compressed form exceeds its 32-byte field (about 20 characters and more)
    // is not stored and its old value stays. TRUE when the container is open
    // and every given text was stored.
    BOOL SetUserInfo(const char* text1, const char* text2);

protected:
    // Moves length bytes from offset from to offset to (ranges may overlap),
    // growing the file when the target passes the total size, and shifts every
    // live slot whose offset is >= from by (to - from). FALSE on a failed I/O.
    BOOL MoveRandomMass(DWORD from, DWORD length, DWORD to);

private:
    struct Image;
    BOOL LoadImage(Image& img);
    BOOL StoreDirectory(const Image& img);
    BOOL MoveBytes(Image& img, DWORD from, DWORD length, DWORD to);
    BOOL DropDamagedSlots(Image& img);
    BOOL BlockReadsWhole(const tagRANDOMMASSSLOT& s);

    HANDLE m_hFile;        // the open container file; INVALID_HANDLE_VALUE when closed
    CString m_strFileName; // path of the container
};
