/*
 * Composes the text that identifies this computer to the server and sets it as the connection's
 * station. BuildMachineInfo asks for the socket's local address with its adapter's hardware
 * address, then for the first drive's serial, with a volume serial as the fallback. The joined
 * text stays in g_strMachineInfo, and later calls reuse it while it is not empty, even if the
 * network has changed since.
 */
#include "session/TerminalIdentity.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "comm/StdFixComm.h"
#include "platform/core/Adapters.h"
#include "platform/core/File.h"
#include "platform/core/Socket.h"
#include "platform/core/StorageDevice.h"
#include "platform/core/SystemFolders.h"

namespace
{
CString DottedAddress(DWORD addr)
{
    CString text;
    text.Format("%u.%u.%u.%u", (unsigned)(addr >> 24) & 255, (unsigned)(addr >> 16) & 255,
                (unsigned)(addr >> 8) & 255, (unsigned)addr & 255);
    return text;
}

bool Printable(unsigned char c)
{
    return c >= 0x20 && c < 0x7F;
}

// Accepts lower-case letters only, so DecodeDiskSerial lowers its characters before calling.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

BOOL GetMachineAddress(OrloComm::CStdFixComm* comm, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return FALSE;
    DWORD local = 0;
    if (comm)
        NetLocalAddress(comm->GetSocket(), &local);
    CString address = DottedAddress(local);
    // Written before the adapter search, so every failure below still leaves a complete text with
    // twelve zeros.
    snprintf(buffer, (size_t)size, "L%s,%s", (const char*)address, "000000000000");

    ULONG length = 640;
    std::vector<BYTE> list(length);
    DWORD result = GetAdaptersInfo((PIP_ADAPTER_INFO)list.data(), &length);
    // When the list is too small, the call puts the size it needs into length, and the second call
    // gets a list that large.
    if (result == ERROR_BUFFER_OVERFLOW)
    {
        list.resize(length);
        result = GetAdaptersInfo((PIP_ADAPTER_INFO)list.data(), &length);
    }
    if (result != ERROR_SUCCESS)
        return FALSE;
    // No hardware adapter carries the loopback address, so for such a connection the first adapter
    // listed is taken.
    bool loopback = address == "127.0.0.1";
    for (PIP_ADAPTER_INFO a = (PIP_ADAPTER_INFO)list.data(); a; a = a->Next)
    {
        bool match = false;
        for (PIP_ADDR_STRING ip = &a->IpAddressList; ip && !match; ip = ip->Next)
            match = loopback || address == ip->IpAddress.String;
        if (!match)
            continue;
        CString hardware;
        // Six address bytes make the twelve digits: 00 1A 2B 3C 4D 5E becomes "001A2B3C4D5E".
        for (UINT i = 0; i < a->AddressLength && i < MAX_ADAPTER_ADDRESS_LENGTH; ++i)
            hardware.AppendFormat("%02X", a->Address[i]);
        snprintf(buffer, (size_t)size, "L%s,%s", (const char*)address, (const char*)hardware);
        return TRUE;
    }
    return FALSE;
}

// Tries the hex reading first and falls back to plain text. "3142" is hex for "1B" and ends as
// "B1" after the swap. "1B2C" fails as hex because 0x1B is not printable, so it is taken as text
// and ends as "B1C2".
CString DecodeDiskSerial(const char* reported)
{
    if (!reported)
        return CString();
    size_t n = strlen(reported);
    std::string bytes;
    bool hex = n % 2 == 0;
    for (size_t i = 0; hex && i + 1 < n; i += 2)
    {
        char a = (char)tolower((unsigned char)reported[i]), b = (char)tolower((unsigned char)reported[i + 1]);
        // A blank counts as the digit 0, so "3 " reads as 0x30, the character '0'.
        int hi = HexDigit(a == ' ' ? '0' : a), lo = HexDigit(b == ' ' ? '0' : b);
        if (hi < 0 || lo < 0)
        {
            hex = false;
            break;
        }
        unsigned char v = (unsigned char)(hi * 16 + lo);
        // Zero is let through as padding; another non-printable value shows that the text was not
        // hex after all.
        if (v != 0 && !Printable(v))
        {
            hex = false;
            break;
        }
        bytes += (char)v;
    }
    if (!hex)
    {
        // Drops the bytes gathered before the hex reading failed.
        bytes.clear();
        for (size_t i = 0; i < n; ++i)
        {
            if (!Printable((unsigned char)reported[i]))
                return CString();
            bytes += reported[i];
        }
    }
    // The drive reports each pair of characters swapped; an odd last one
    // trades places with the terminator and is lost.
    if (bytes.size() % 2)
        bytes.pop_back();
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    // Zero bytes can only come from the hex reading; the text ends at the first one left after the
    // swap.
    size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    CString text(bytes);
    text.Trim(' ');
    return text;
}

int GetDiskSerialNumber(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return -1;
    buffer[0] = 0;
    // Access 0 is enough for a property query and needs no administrator rights.
    HANDLE drive = CreateFile("\\\\.\\PhysicalDrive0", 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (drive == INVALID_HANDLE_VALUE)
        return -1;
    STORAGE_PROPERTY_QUERY query;
    memset(&query, 0, sizeof query);
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    std::vector<BYTE> out(10240);
    DWORD returned = 0;
    BOOL ok = DeviceIoControl(drive, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, out.data(),
                              (DWORD)out.size(), &returned, nullptr);
    CloseHandle(drive);
    if (!ok || returned <= 40)
        return -1;
    auto* descriptor = (STORAGE_DEVICE_DESCRIPTOR*)out.data();
    // An offset of 0 means that the drive reports no serial; one beyond the returned bytes would
    // point at data that was not filled in.
    DWORD offset = descriptor->SerialNumberOffset;
    if (offset == 0 || offset >= returned)
        return -1;
    // The text lies inside what was returned; never read past it.
    std::string reported((const char*)out.data() + offset,
                         strnlen((const char*)out.data() + offset, returned - offset));
    CString serial = DecodeDiskSerial(reported.c_str());
    if (serial.IsEmpty())
        return -1;
    snprintf(buffer, (size_t)size, "%s", (const char*)serial);
    return 0;
}

void BuildMachineInfo(OrloComm::CStdFixComm* comm)
{
    if (!comm)
        return;
    if (g_strMachineInfo.IsEmpty())
    {
        char address[128] = {};
        // The result can be ignored, because the buffer holds a complete text either way.
        GetMachineAddress(comm, address, sizeof address);
        char serial[128] = {};
        if (GetDiskSerialNumber(serial, sizeof serial) != 0 || !serial[0])
        {
            char folder[1024] = {};
            DWORD volume = 0;
            UINT n = GetSystemDirectory(folder, sizeof folder);
            if (n > 0 && n < sizeof folder)
            {
                // GetVolumeInformation wants a root folder with its trailing separator:
                // "C:\Windows\system32" is cut to "C:\".
                char* cut = strchr(folder, '\\');
                if (cut)
                    cut[1] = 0;
                else if ((cut = strrchr(folder, '/')))
                    cut[1] = 0;
                if (!GetVolumeInformation(folder, nullptr, 0, &volume, nullptr, nullptr, nullptr, 0))
                    volume = 0;
            }
            // A volume that could not be read gives "00000000", so the serial field is never
            // blank.
            snprintf(serial, sizeof serial, "%08X", (unsigned)volume);
        }
        g_strMachineInfo.Format("W%s,%s,%s", (const char*)comm->GetStation(), serial, address);
    }
    // Runs on every call, so a new connection object also receives a text built earlier.
    comm->SetStation(g_strMachineInfo);
}
