/*
 * Reads server entries and proxy settings from a profile section and brings them into one form.
 * ReadServerList sends each value through NormalizeServerEntry, which separates the name from the
 * addresses and rebuilds each address that ParseServerAddress accepts. FindServerEntry compares
 * exactly, so a text sought in such a list must be in the normalised form too.
 * ProtectProxyPassword and OpenProxyPassword are a pair: a change to the prefix or encoding in one
 * must be made in the other.
 */
#include "session/ServerList.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <openssl/crypto.h>

#include "comm/PasswordCipher.h"
#include "platform/core/DataProtection.h"
#include "platform/core/LocalMemory.h"
#include "platform/core/NumParse.h"
#include "records/Base64.h"
#include "records/Configure.h"
#include "session/ProgramFolders.h"

namespace
{
// Marks a stored value as the protected form: the prefix and the base64
// text of the sealed bytes.
const char kProtectedPrefix[] = "{DP}";

void CopyText(char* field, size_t size, const char* text)
{
    // An over-long text is cut to size - 1 characters and still terminated, so it is shortened
    // rather than refused.
    snprintf(field, size, "%s", text ? text : "");
}

// The password of a stored PROXYPASSWORD value: the protected form opened
// (empty when it cannot be opened by this user: the sealed bytes are never
// sent as a password), any other value as it is.
CString OpenProxyPassword(const CString& stored)
{
    if (stored.Left((int)strlen(kProtectedPrefix)) != kProtectedPrefix)
        return stored;
    CString text = stored.Mid((int)strlen(kProtectedPrefix));
    std::vector<char> sealed((size_t)base64_decodesize(text.GetLength()) + 1);
    int n = base64_decode(text, (UINT)text.GetLength(), sealed.data());
    if (n <= 0)
        return CString();
    DATA_BLOB in{(DWORD)n, (BYTE*)sealed.data()}, out{0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return CString();
    // The length is passed explicitly because ProtectProxyPassword seals the characters without a
    // terminating zero.
    CString password((const char*)out.pbData, (int)out.cbData);
    // The opened bytes are wiped before the block is freed, so the password does not linger in
    // released memory. The block was allocated by the call above and belongs to this function.
    OPENSSL_cleanse(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return password;
}
} // namespace

BOOL ParseServerAddress(const char* address, CString& host, int& port, CString& protocol)
{
    CString text(address ? address : "");
    int slash = text.Find('/');
    if (slash < 0)
        return FALSE;
    CString front = text.Left(slash);
    // The last '@' or ',' wins, and ':' counts only when neither is present. So "a:b@7000/TCP"
    // gives host "a:b" and port 7000, while "a:7000/TCP" is split at the colon.
    int separator = std::max(front.ReverseFind('@'), front.ReverseFind(','));
    if (separator < 0)
        separator = front.ReverseFind(':');
    if (separator < 0)
        return FALSE;
    host = front.Left(separator);
    port = (int)DecimalAtol(front.Mid(separator + 1));
    protocol = text.Mid(slash + 1);
    return TRUE;
}

int FindServerEntry(const CStringArray& entries, const char* text)
{
    if (!text)
        return -1;
    // Entries are tested one at a time, name first and then addresses, so an address in an earlier
    // entry wins over an equal name in a later one.
    for (int i = 0; i < entries.GetSize(); ++i)
    {
        CString name, addresses;
        SplitServerEntry(entries, i, name, addresses);
        if (name == text)
            return i;
        CStringArray items;
        SplitAtChar(addresses, ';', items);
        for (int k = 0; k < items.GetSize(); ++k)
            if (items[k] == text)
                return i;
    }
    return -1;
}

void SplitServerEntry(const CStringArray& entries, int index, CString& name, CString& addresses)
{
    if (index < 0 || index >= entries.GetSize())
        return;
    const CString& entry = entries[index];
    // Only the first comma separates the name, since an address may contain one itself:
    // "Main,a,7000/TCP" gives "Main" and "a,7000/TCP".
    int comma = entry.Find(',');
    if (comma < 0)
    {
        name = entry;
        addresses.Empty();
        return;
    }
    name = entry.Left(comma);
    addresses = entry.Mid(comma + 1);
}

// "Main,a:7000/TCP;bad" becomes "Main,A@7000/tcp": the second address has no '/' and is dropped.
CString NormalizeServerEntry(const char* entry)
{
    CStringArray one;
    one.Add(entry ? entry : "");
    CString name, addresses;
    SplitServerEntry(one, 0, name, addresses);
    if (name.IsEmpty())
        return CString();
    CStringArray items;
    SplitAtChar(addresses, ';', items);
    CString joined;
    for (int i = 0; i < items.GetSize(); ++i)
    {
        CString host, protocol;
        int port = 0;
        if (!ParseServerAddress(items[i], host, port, protocol))
            continue;
        host.MakeUpper();
        protocol.MakeLower();
        CString normal;
        normal.Format("%s@%d/%s", (const char*)host, port, (const char*)protocol);
        if (!joined.IsEmpty())
            joined += ';';
        joined += normal;
    }
    if (joined.IsEmpty())
        return CString();
    return name + "," + joined;
}

void ReadServerList(CStringArray& entries, const char* section, const char* prefix)
{
    entries.RemoveAll();
    for (int i = 1;; ++i)
    {
        char key[64];
        snprintf(key, sizeof key, "%s%d", prefix ? prefix : "", i);
        CString value = ReadConfigure(section, key, "");
        // Keys must be numbered from 1 without a gap, as entries after a missing number are not
        // read.
        if (value.IsEmpty())
            break;
        CString normal = NormalizeServerEntry(value);
        // An entry that cannot be normalised is passed over without ending the list, so positions
        // in entries may differ from key numbers.
        if (!normal.IsEmpty())
            entries.Add(normal);
    }
}

BOOL ReadProxySettings(const char* section, tagPROXYINFO* proxy)
{
    if (!proxy)
        return FALSE;
    memset(proxy, 0, sizeof *proxy);
    // On FALSE the block is zero except for the type, which keeps the value read.
    proxy->nType = ReadConfigInt(section, "PROXYTYPE", 0, 0, 0);
    if (proxy->nType != 4 && proxy->nType != 5 && proxy->nType != 80)
        return FALSE;
    CopyText(proxy->szHost, sizeof proxy->szHost, ReadConfigure(section, "PROXYADDR", ""));
    proxy->nPort = ReadConfigInt(section, "PROXYPORT", 0, 0, 0);
    CopyText(proxy->szUser, sizeof proxy->szUser, ReadConfigure(section, "PROXYUSER", ""));
    CString password = OpenProxyPassword(ReadConfigure(section, "PROXYPASSWORD", ""));
    CopyText(proxy->szPassword, sizeof proxy->szPassword, password);
    // The block has its own copy by now, so the local text is overwritten before it is released.
    OPENSSL_cleanse(password.GetBuffer(), (size_t)password.GetLength());
    return TRUE;
}

CString ProtectProxyPassword(const char* password)
{
    if (!password || !*password)
        return CString();
    DATA_BLOB in{(DWORD)strlen(password), (BYTE*)password}, out{0, nullptr};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return CString();
    // Base64 needs four characters for every three bytes begun, plus the terminator: 10 bytes give
    // 4 * 4 + 1 = 17.
    std::vector<char> text((size_t)(4 * ((out.cbData + 2) / 3) + 1));
    bool ok = OrloComm::Base64Encode(out.pbData, (int)out.cbData, text.data(), (int)text.size());
    LocalFree(out.pbData);
    // An empty result also stands for a failure to encode, as it does above for a failure to
    // protect.
    return ok ? CString(kProtectedPrefix) + text.data() : CString();
}
