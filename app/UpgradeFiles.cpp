/*
 * Decides which server files are wanted here, fetches them into memory and verifies them; apart
 * from setting a write time, nothing on disk is changed. QueryUpgradeList turns each offered name
 * into a local path through NormaliseUpgradeName and ResolveProgramFile, then compares version and
 * write time. FetchUpgradeFile does the transfer for the files and, called from
 * CheckUpgradeSignature, for their signatures. A caller that installs a file normalises its name,
 * fetches, checks the signature, writes, and then applies the write time.
 */
#include "app/UpgradeFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "comm/StdFixComm.h"
#include "platform/core/CodeSignature.h"
#include "platform/core/File.h"
#include "platform/core/FileFind.h"
#include "platform/core/FileTime.h"
#include "platform/core/VersionInfo.h"
#include "session/FixRequest.h"
#include "session/ProgramFolders.h"

const tagFIXHEADERINFO g_hdrUpgradeList[] = {
    {1812, "FILENAME", "C128", 0},     {1508, "FILEPRODUCTNAME", "C128", 0},
    {1509, "FILEDIR", "C256", 0},      {1510, "FILENEW", "N8", 0},
    {1404, "FILEWRITETIME", "C32", 0}, {1813, "FILEVERSION", "C32", 0},
    {1303, "FILESIZE", "N32", 0},      {0, "", "", 0}};

namespace
{
// The most bytes of a version resource that are read.
const DWORD kVersionBytes = 2048;

bool EndsWithNoCase(const CString& text, const char* tail)
{
    int n = (int)strlen(tail);
    // The length is tested first, so the pointer into the text cannot fall before its start.
    return text.GetLength() >= n && AsciiCompareNoCase((const char*)text + text.GetLength() - n, tail) == 0;
}

// The file's last-write time in local time as "%Y%m%d-%H%M%S" (or with a
// blank for the separator); empty when it cannot be read.
CString LocalWriteTime(const char* path, char separator)
{
    WIN32_FIND_DATA data{};
    HANDLE find = FindFirstFile(path, &data);
    if (find == INVALID_HANDLE_VALUE)
        return CString();
    FindClose(find);
    FILETIME local{};
    SYSTEMTIME st{};
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &st))
        return CString();
    CString text;
    text.Format("%04d%02d%02d%c%02d%02d%02d", st.wYear, st.wMonth, st.wDay, separator, st.wHour, st.wMinute,
                st.wSecond);
    return text;
}

bool PathExists(const char* path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }
} // namespace

// Looks up the first translation and builds the string paths from it, such as
// \StringFileInfo\040904b0\ProductVersion for 0x0409 and 0x04b0. A string that is missing leaves
// its out text as it was and the result is still TRUE, so a caller can get TRUE with an empty
// version.
BOOL GetFileVersionStrings(const char* path, CString* company, CString* product, CString* version)
{
    if (version)
        version->Empty();
    DWORD size = GetFileVersionInfoSize(path, nullptr);
    if (size == 0)
        return FALSE;
    size = std::min(size, kVersionBytes);
    std::vector<char> block(size);
    if (!GetFileVersionInfo(path, 0, size, block.data()))
        return FALSE;
    WORD* translation = nullptr;
    UINT length = 0;
    // Two WORDs, 4 bytes, must be present before translation[0] and translation[1] are read.
    if (!VerQueryValue(block.data(), "\\VarFileInfo\\Translation", (LPVOID*)&translation, &length) ||
        length < 4 || !translation)
        return FALSE;
    const struct
    {
        const char* key;
        CString* out;
    } strings[] = {{"CompanyName", company}, {"ProductName", product}, {"ProductVersion", version}};
    for (const auto& s : strings)
    {
        CString sub;
        sub.Format("\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1], s.key);
        char* value = nullptr;
        UINT chars = 0;
        // The value points into block, so it is copied out before block is destroyed.
        if (s.out && VerQueryValue(block.data(), sub, (LPVOID*)&value, &chars) && value)
            *s.out = value;
    }
    return TRUE;
}

// Splits both texts into numbers and compares from the left. "1.10" gives {1, 10} and "1.9" gives
// {1, 9}, so 10 > 9 returns 1; "1, 2" and "1.2.0" are equal because the missing third part counts
// as 0. A null text acts like an empty one.
int CompareVersionTexts(const char* a, const char* b)
{
    // Parts as numbers; a part too long for a number saturates.
    auto parts = [](const char* text)
    {
        std::vector<unsigned long long> out;
        unsigned long long value = 0;
        bool any = false;
        for (const char* p = text ? text : "";; ++p)
        {
            if (*p == '.' || *p == ',' || *p == 0)
            {
                out.push_back(value);
                value = 0;
                if (*p == 0)
                    break;
                any = true;
                continue;
            }
            // Characters that are neither digits nor separators are skipped, so "v1.2" reads as
            // {1, 2}.
            if (*p >= '0' && *p <= '9')
            {
                // Past 100000000000 further digits are dropped, which keeps the multiplication far
                // from overflow.
                value = value > 100000000000ull ? value : value * 10 + (unsigned)(*p - '0');
                any = true;
            }
        }
        if (!any)
            out.clear();
        return out;
    };
    std::vector<unsigned long long> x = parts(a), y = parts(b);
    size_t n = std::max(x.size(), y.size());
    for (size_t i = 0; i < n; ++i)
    {
        unsigned long long u = i < x.size() ? x[i] : 0, v = i < y.size() ? y[i] : 0;
        if (u != v)
            return u < v ? -1 : 1;
    }
    return 0;
}

// Splits the name at '/' and rebuilds it from checked parts: "LIB/CORE.DLL" passes, "A/../B" fails
// at its second part. The out text is set after the last part has passed.
BOOL NormaliseUpgradeName(const char* name, CString* relative)
{
    if (!name || !*name)
        return FALSE;
    std::string text = NativePath(name);
    // Wildcards must not get through, because ResolveProgramFile hands the parts to FindFirstFile,
    // which would take them as a pattern.
    if (text[0] == '/' || text.find(':') != std::string::npos || text.find_first_of("*?") != std::string::npos)
        return FALSE;
    // Every component: not empty (no "a//b"), not "." or "..".
    std::string out;
    size_t start = 0;
    // The <= gives a name ending in '/' one more round: for "LIB/" start is 4, equal to the size,
    // and the empty last part is refused.
    while (start <= text.size())
    {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return FALSE;
        if (!out.empty())
            out += '/';
        out += part;
        start = end + 1;
    }
    *relative = out.c_str();
    return TRUE;
}

// Walks down one component at a time, taking the exact spelling if it exists and otherwise
// searching for one that differs in case. With "Lib" on disk, "LIB/NEW.DLL" under "/app" becomes
// "/app/Lib/NEW.DLL". After the first component that is not found, the rest is appended without
// searching.
CString ResolveProgramFile(const char* folder, const char* relative)
{
    CString path(folder);
    std::string rest(relative ? relative : "");
    bool found = true;
    size_t start = 0;
    while (start < rest.size())
    {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string part = rest.substr(start, end - start);
        CString candidate = path + "/" + part.c_str();
        if (found && !PathExists(candidate))
        {
            // The search compares names with ASCII letters folded.
            WIN32_FIND_DATA data{};
            HANDLE find = FindFirstFile(candidate, &data);
            if (find != INVALID_HANDLE_VALUE)
            {
                FindClose(find);
                candidate = path + "/" + data.cFileName;
            }
            else
                found = false;
        }
        path = candidate;
        start = end + 1;
    }
    return path;
}

// Blocks in SendAndWait until the request is finished, which is why the dialog calls it from a
// worker thread.
void QueryUpgradeList(OrloComm::CStdFixComm* comm, CFixRecord* list, const char* folder)
{
    list->Create(g_hdrUpgradeList);
    CString programFolder = folder ? CString(folder) : GetModuleDir();
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(191004);
    r->SetString(1509, "tessam");
    r->SendAndWait();
    while (r->NextRow())
    {
        if (r->GetLong(507) < 0)
            continue;
        CString name = r->GetString(1812);
        name.MakeUpper();
        CString relative;
        // Signatures are fetched with the file they sign, never installed.
        if (!NormaliseUpgradeName(name, &relative) || EndsWithNoCase(relative, ".SIG"))
            continue;
        CString path = ResolveProgramFile(programFolder, relative);
        // A file missing here skips both comparisons and is listed straight away.
        if (PathExists(path))
        {
            CString local;
            CString offered = r->GetString(1813);
            // A newer local version ends the matter whatever the dates say. With an equal or older
            // version, or no version on either side, the write time decides.
            if (GetFileVersionStrings(path, nullptr, nullptr, &local) && !offered.IsEmpty() &&
                CompareVersionTexts(local, offered) > 0)
                continue;
            // Both texts have the same fixed-width layout, so text order is time order:
            // "20240131-235959" sorts before "20240201-000000". An unreadable local time is empty
            // and sorts before any offered time, so the file is listed.
            if (!(LocalWriteTime(path, '-') < r->GetString(1404)))
                continue;
        }
        list->GetMemRecord()->Append();
        r->CopyRowTo(list);
        // Set after CopyRowTo, which would otherwise put the server's own spelling back.
        list->Set(1812, (const char*)name);
    }
    CFixRequest::Release(r);
}

// Reads one header row, then data rows until they run out, and checks the total against the header
// before inflating. Returns go through finish once the request exists, so it is released on those
// paths and data stays empty unless the result is UPGRADE_OK.
int FetchUpgradeFile(OrloComm::CStdFixComm* comm, const char* name, const char* folderWord,
                     tagUPGRADEDOWNLOAD* out, const std::function<void(LONG, LONG)>& progress)
{
    *out = tagUPGRADEDOWNLOAD();
    CFixRequest* r = CFixRequest::Create(comm);
    r->SetFunction(191002);
    r->SetString(1812, name);
    r->SetString(1509, folderWord);
    r->SendAndWait();
    auto finish = [&](int result, const CString& text)
    {
        out->nResult = result;
        out->strText = text;
        if (result != UPGRADE_OK)
            out->data.clear();
        CFixRequest::Release(r);
        return result;
    };
    if (!r->NextRow())
        return finish(UPGRADE_NO_HEADER, r->GetErrorText());
    if (r->GetLong(507) < 0)
        return finish(UPGRADE_REFUSED, r->GetString(508));
    out->nCompression = r->GetLong(1506);
    out->nAnnounced = r->GetLong(1304);
    out->nInflated = r->GetLong(1303);
    out->strWriteTime = r->GetString(1404);
    // The sizes come from the server: bounded before anything is allocated.
    const LONG announced = out->nAnnounced;
    // The inflated size is checked for compression 1 alone, the one case that allocates by it.
    if (announced <= 0 || announced > kMaxUpgradeFileBytes ||
        (out->nCompression == 1 && (out->nInflated <= 0 || out->nInflated > kMaxUpgradeFileBytes)))
        return finish(UPGRADE_BAD_SIZE, "文件长度异常");
    std::vector<char> buffer;
    try
    {
        buffer.reserve((size_t)announced);
    }
    catch (const std::bad_alloc&)
    {
        return finish(UPGRADE_NO_MEMORY, CString());
    }
    if (progress)
        progress(announced, 0);
    bool overlong = false;
    while (r->NextRow())
    {
        int length = 0;
        const char* chunk = r->GetBinary(&length);
        // An empty chunk ends the reading; if bytes are still missing, the size test below reports
        // it.
        if (!chunk || length <= 0)
            break;
        // Tested before the insert, so the buffer never outgrows the announced size: with 1000
        // announced and 600 received, a chunk of 500 is not stored and the result is
        // UPGRADE_SHORT.
        if ((LONG)buffer.size() + (LONG)length > announced)
        {
            overlong = true;
            break;
        }
        buffer.insert(buffer.end(), chunk, chunk + length);
        if (progress)
            progress(announced, (LONG)buffer.size());
    }
    if (out->nCompression != 0 && out->nCompression != 1)
    {
        CString value;
        value.Format("%ld", (long)out->nCompression);
        return finish(UPGRADE_BAD_COMPRESSION, value);
    }
    if (overlong || (LONG)buffer.size() != announced)
        return finish(UPGRADE_SHORT, r->GetErrorText());
    if (out->nCompression == 0)
    {
        out->data = std::move(buffer);
        return finish(UPGRADE_OK, CString());
    }
    std::vector<char> inflated;
    try
    {
        inflated.resize((size_t)out->nInflated);
    }
    catch (const std::bad_alloc&)
    {
        return finish(UPGRADE_NO_MEMORY, CString());
    }
    // Holds the buffer's capacity on entry to uncompress and the number of bytes produced on
    // return.
    uLongf length = (uLongf)inflated.size();
    int z = uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                       reinterpret_cast<const Bytef*>(buffer.data()), (uLong)buffer.size());
    // A stream that would inflate past the announced size ends in
    // Z_BUF_ERROR: a length fault, as is a shorter one.
    if (z == Z_BUF_ERROR || (z == Z_OK && length != (uLongf)out->nInflated))
        return finish(UPGRADE_INFLATE_LENGTH, CString());
    if (z != Z_OK)
        return finish(UPGRADE_INFLATE_FAILED, CString());
    out->data = std::move(inflated);
    return finish(UPGRADE_OK, CString());
}

// A successful fetch has at least one byte, so a return of 0 always means failure. The signature
// is not checked here; CheckUpgradeSignature is a separate call.
LONG DownloadUpgradeFile(OrloComm::CStdFixComm* comm, const char* name, const char* folderWord, char** data)
{
    *data = nullptr;
    tagUPGRADEDOWNLOAD d;
    if (FetchUpgradeFile(comm, name, folderWord, &d) != UPGRADE_OK)
        return 0;
    char* copy = new (std::nothrow) char[d.data.size() + 1];
    if (!copy)
        return 0;
    memcpy(copy, d.data.data(), d.data.size());
    copy[d.data.size()] = 0;
    *data = copy;
    return (LONG)d.data.size();
}

BOOL ApplyFileWriteTime(const char* path, const char* text)
{
    // Eight date digits, a separator and six time digits make 15; the separator at position 8 is
    // skipped without being checked.
    if (!text || strlen(text) != 15)
        return FALSE;
    auto field = [text](int at, int n) { return atol(std::string(text + at, n).c_str()); };
    struct tm t
    {
    };
    // struct tm counts years from 1900 and months from 0: "20240305-140709" gives tm_year 124,
    // tm_mon 2 and tm_mday 5, then 14:07:09.
    t.tm_year = (int)field(0, 4) - 1900;
    t.tm_mon = (int)field(4, 2) - 1;
    t.tm_mday = (int)field(6, 2);
    t.tm_hour = (int)field(9, 2);
    t.tm_min = (int)field(11, 2);
    t.tm_sec = (int)field(13, 2);
    t.tm_isdst = -1; // daylight saving as the system decides
    time_t when = mktime(&t);
    if (when == (time_t)-1)
        return FALSE;
    HANDLE h = CreateFile(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    FILETIME ft = UnixTimeToFileTime((long long)when, 0);
    // The two null arguments leave the creation and access times as they are.
    BOOL set = SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    return set;
}

// The data must be the inflated bytes, exactly as they will be written, because the signature is
// verified over them.
int CheckUpgradeSignature(OrloComm::CStdFixComm* comm, const char* name, const char* folderWord,
                          const char* folder, const void* data, size_t n)
{
    std::string key;
    // The key is read first, so without one no signature is requested from the server.
    if (!ReadWholeFile(std::string(folder) + "/publisher.pem", &key, 64 * 1024) || key.empty())
        return UPGRADE_NO_PUBLISHER_KEY;
    tagUPGRADEDOWNLOAD sig;
    CString sigName(name);
    sigName += ".SIG";
    // Any failed download of the signature, a broken link included, counts as no signature, and
    // the file is refused.
    if (FetchUpgradeFile(comm, sigName, folderWord, &sig) != UPGRADE_OK)
        return UPGRADE_NO_SIGNATURE;
    return VerifyDetachedSignature(data, n, sig.data.data(), sig.data.size(), key) ? UPGRADE_SIGNED
                                                                                    : UPGRADE_BAD_SIGNATURE;
}

CString UpgradeSignatureText(int result, const char* name)
{
    CString text;
    switch (result)
    {
    case UPGRADE_NO_SIGNATURE:
        text.Format("更新失败\n文件%s没有发布者签名，未写入", name);
        break;
    case UPGRADE_BAD_SIGNATURE:
        text.Format("更新失败\n文件%s的发布者签名验证失败，未写入", name);
        break;
    case UPGRADE_NO_PUBLISHER_KEY:
        text.Format("更新失败\n程序目录缺少发布者公钥(publisher.pem)，文件%s未写入", name);
        break;
    // UPGRADE_SIGNED lands here and gives an empty text.
    default:
        break;
    }
    return text;
}
