// The program's update files, shared by the update dialog and the automatic
// install: the version texts of a local file, the list of files the server
// offers that are missing or older here (191004), the download of one file
// in chunks, optionally zlib-compressed (191002), its write time, and the
// check that a downloaded file carries the publisher's signature (the file
// NAME.SIG beside it on the server) before anything of it is written.
//
// Names from the server are file names relative to the program folder:
// '\' separates like '/', and a name that is absolute, names a drive, holds
// a wildcard or a ".." component is refused. Local files are matched by
// name with ASCII letters folded, as the server's names are upper-cased.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/CString.h"
#include "records/FixRecord.h"

namespace OrloComm
{
class CStdFixComm;
}

// The update list's columns: 1812 FILENAME (upper-cased), 1508, 1509 FILEDIR
// (the folder word sent back with the download), 1510, 1404 FILEWRITETIME
// ("%Y%m%d-%H%M%S"), 1813 FILEVERSION, 1303 FILESIZE.
extern const tagFIXHEADERINFO g_hdrUpgradeList[];

// The largest file the updater takes, compressed or inflated.
constexpr LONG kMaxUpgradeFileBytes = 64 * 1024 * 1024;

// The company, product and version texts of the file's version resource
// (the first translation's strings; each out text may be null). The version
// text is emptied first. 0 without a version resource or translation.
BOOL GetFileVersionStrings(const char* path, CString* company, CString* product, CString* version);

// Compares two version texts part by part as numbers (parts separated by
// '.' or ',', blanks ignored; a missing part counts 0): below 0 when a is
// older, 0 when equal, above 0 when a is newer. "1.10" is newer than "1.9".
int CompareVersionTexts(const char* a, const char* b);

// The server's name as a relative path with '/' separators; FALSE (nothing
// set) when it is empty or would lead out of the folder.
BOOL NormaliseUpgradeName(const char* name, CString* relative);
// folder/name with every component that exists matched with ASCII letters
// folded (its own spelling taken), the rest as given. The name must have
// passed NormaliseUpgradeName.
CString ResolveProgramFile(const char* folder, const char* relative);

// Fills the list (laid out anew) with the offered files to take: missing
// here, or older by write time and not newer by version. Refused rows,
// unsafe names and the signature files are left out; a failed request gives
// an empty list. folder: the program folder (null: the program file's).
void QueryUpgradeList(OrloComm::CStdFixComm* comm, CFixRecord* list, const char* folder = nullptr);

// How a download ended.
enum UpgradeDownloadResult
{
    UPGRADE_OK = 0,
    UPGRADE_REFUSED,         // the header's 507 < 0 (text: its 508)
    UPGRADE_NO_HEADER,       // no answer row (text: the request's error text)
    UPGRADE_BAD_SIZE,        // 1304 or 1303 not in 1..kMaxUpgradeFileBytes
    UPGRADE_NO_MEMORY,       // the buffer could not be had
    UPGRADE_BAD_COMPRESSION, // 1506 neither 0 nor 1 (value: it)
    UPGRADE_SHORT,           // fewer or more bytes than announced (text: the error text)
    UPGRADE_INFLATE_FAILED,  // zlib refused the data
    UPGRADE_INFLATE_LENGTH,  // inflated, but not to the announced length
};

struct tagUPGRADEDOWNLOAD
{
    int nResult = UPGRADE_NO_HEADER;
    CString strText;     // the server's or the request's text for the failure
    LONG nCompression = 0;
    LONG nAnnounced = 0; // 1304
    LONG nInflated = 0;  // 1303
    CString strWriteTime; // 1404
    std::vector<char> data; // the file's bytes on success
};

// Downloads one file (191002 with 1812 = name, 1509 = folder word) into
// out. progress, when given, is called after the header with (announced,
// 0) and after each chunk with (announced, received). UPGRADE_OK on success.
int FetchUpgradeFile(OrloComm::CStdFixComm* comm, const char* name, const char* folderWord,
                     tagUPGRADEDOWNLOAD* out,
                     const std::function<void(LONG announced, LONG received)>& progress = nullptr);
// The shared form: the file's length with *data a new buffer (the caller
// deletes it with delete[]; one zero byte follows the data), or 0 on any
// failure with *data null.
LONG DownloadUpgradeFile(OrloComm::CStdFixComm* comm, const char* name, const char* folderWord,
                         char** data);

// Sets the file's last-write time from a "%Y%m%d-%H%M%S" text, taken as
// local time; a text of another length changes nothing. TRUE when set.
BOOL ApplyFileWriteTime(const char* path, const char* text);

// Why a downloaded file may not be written.
enum UpgradeSignatureResult
{
    UPGRADE_SIGNED = 0,
    UPGRADE_NO_SIGNATURE, // the server has no NAME.SIG (or it could not be downloaded)
    UPGRADE_BAD_SIGNATURE, // it does not verify under the publisher's key
    UPGRADE_NO_PUBLISHER_KEY, // folder/publisher.pem is missing or unreadable
};
// Downloads NAME.SIG and checks it against the data with the publisher's
// public key, the PEM file "publisher.pem" of the program folder.
int CheckUpgradeSignature(OrloComm::CStdFixComm* comm, const char* name, const char* folderWord,
                          const char* folder, const void* data, size_t n);
// The text of a refusal of CheckUpgradeSignature for the file name.
CString UpgradeSignatureText(int result, const char* name);
