// GetAdaptersInfo: the machine's network adapters with their hardware
// address and IPv4 addresses, from getifaddrs. The loopback interface is
// not an adapter (as on Win32); an adapter without an IPv4 address lists
// "0.0.0.0". Adapters come in interface-index order.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8
#define MIB_IF_TYPE_OTHER 1
#define MIB_IF_TYPE_ETHERNET 6
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_NO_DATA 232L

struct IP_ADDRESS_STRING
{
    char String[16];
};
typedef IP_ADDRESS_STRING IP_MASK_STRING;

struct IP_ADDR_STRING
{
    IP_ADDR_STRING* Next;
    IP_ADDRESS_STRING IpAddress;
    IP_MASK_STRING IpMask;
    DWORD Context;
};
typedef IP_ADDR_STRING* PIP_ADDR_STRING;

struct IP_ADAPTER_INFO
{
    IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
    PIP_ADDR_STRING CurrentIpAddress;
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    BOOL HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    long long LeaseObtained;
    long long LeaseExpires;
};
typedef IP_ADAPTER_INFO* PIP_ADAPTER_INFO;
typedef ULONG* PULONG;

// One adapter as the system reports it (the input of the list builder).
struct AdapterRecord
{
    std::string name;
    DWORD index = 0;
    std::vector<BYTE> hardware;                                 // at most 8 bytes are kept
    std::vector<std::pair<std::string, std::string>> addresses; // dotted address and mask
};

// Fills the caller's buffer with the adapter list: the adapters first, then
// every further address entry, all pointers inside the buffer. Win32
// results: ERROR_BUFFER_OVERFLOW with *size set to the bytes needed when the
// buffer is missing or too small, ERROR_NO_DATA when there is no adapter,
// ERROR_INVALID_PARAMETER without size, else ERROR_SUCCESS.
PLATFORM_API DWORD BuildAdapterList(const std::vector<AdapterRecord>& adapters,
                                    PIP_ADAPTER_INFO buffer, PULONG size);
// The adapters of this machine (the input BuildAdapterList gets).
PLATFORM_API std::vector<AdapterRecord> ListNetworkAdapters();
PLATFORM_API DWORD GetAdaptersInfo(PIP_ADAPTER_INFO buffer, PULONG size);
