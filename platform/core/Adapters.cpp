/*
 * Reads the system's interfaces and lays them out as a linked Win32 adapter list in memory the
 * caller owns. GetAdaptersInfo joins the two halves: ListNetworkAdapters groups the system's
 * entries into one record per interface name, and BuildAdapterList sizes, checks and fills the
 * buffer. No state is kept between calls, so the interfaces are read anew each time, and the size
 * needed can differ between a caller's size query and its second call.
 */
#include "platform/core/Adapters.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <net/if.h>
#include <netinet/in.h>

#include "platform/core/WinError.h"

namespace
{
// Cuts text that doesn't fit and always ends it with a zero. The size must be at least 1, because
// size - 1 would wrap at 0.
void CopyText(char* dst, size_t size, const std::string& s)
{
    size_t n = std::min(s.size(), size - 1);
    memcpy(dst, s.data(), n);
    dst[n] = 0;
}

void FillAddress(IP_ADDR_STRING* a, const std::string& address, const std::string& mask)
{
    // This also clears Next, so an entry must be filled before it is linked to a following one.
    memset(a, 0, sizeof *a);
    CopyText(a->IpAddress.String, sizeof a->IpAddress.String, address);
    CopyText(a->IpMask.String, sizeof a->IpMask.String, mask);
}
} // namespace

DWORD BuildAdapterList(const std::vector<AdapterRecord>& adapters, PIP_ADAPTER_INFO buffer,
                       PULONG size)
{
    if (!size)
        return ERROR_INVALID_PARAMETER;
    if (adapters.empty())
        return ERROR_NO_DATA;
    // The first address sits inside IP_ADAPTER_INFO, so only further ones need room. Two adapters
    // with three and no addresses give extra = 2: two adapter structures plus two address entries.
    size_t extra = 0;
    for (const AdapterRecord& a : adapters)
        extra += a.addresses.size() > 1 ? a.addresses.size() - 1 : 0;
    size_t need = adapters.size() * sizeof(IP_ADAPTER_INFO) + extra * sizeof(IP_ADDR_STRING);
    if (!buffer || *size < need)
    {
        *size = (ULONG)need;
        return ERROR_BUFFER_OVERFLOW;
    }
    memset(buffer, 0, need);
    // The spare address entries start right behind the last adapter structure and are handed out
    // in order across all adapters.
    auto* more = reinterpret_cast<IP_ADDR_STRING*>(buffer + adapters.size());
    for (size_t i = 0; i < adapters.size(); ++i)
    {
        const AdapterRecord& a = adapters[i];
        IP_ADAPTER_INFO* info = buffer + i;
        info->Next = i + 1 < adapters.size() ? buffer + i + 1 : nullptr;
        info->ComboIndex = a.index;
        info->Index = a.index;
        CopyText(info->AdapterName, sizeof info->AdapterName, a.name);
        CopyText(info->Description, sizeof info->Description, a.name);
        info->AddressLength = (UINT)std::min<size_t>(a.hardware.size(), MAX_ADAPTER_ADDRESS_LENGTH);
        if (info->AddressLength)
            memcpy(info->Address, a.hardware.data(), info->AddressLength);
        // The type follows the full hardware length, not the clipped AddressLength.
        info->Type = a.hardware.size() == 6 ? MIB_IF_TYPE_ETHERNET : MIB_IF_TYPE_OTHER;
        if (a.addresses.empty())
            FillAddress(&info->IpAddressList, "0.0.0.0", "0.0.0.0");
        IP_ADDR_STRING* last = &info->IpAddressList;
        for (size_t k = 0; k < a.addresses.size(); ++k)
        {
            // With three addresses, k = 0 uses the embedded entry, and k = 1 and 2 each take a
            // spare one that is linked from its predecessor.
            IP_ADDR_STRING* entry = k == 0 ? &info->IpAddressList : more++;
            FillAddress(entry, a.addresses[k].first, a.addresses[k].second);
            if (k)
                last->Next = entry;
            last = entry;
        }
        FillAddress(&info->GatewayList, "0.0.0.0", "0.0.0.0");
        FillAddress(&info->DhcpServer, "", "");
        FillAddress(&info->PrimaryWinsServer, "", "");
        FillAddress(&info->SecondaryWinsServer, "", "");
    }
    return ERROR_SUCCESS;
}

std::vector<AdapterRecord> ListNetworkAdapters()
{
    std::vector<AdapterRecord> out;
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    // getifaddrs reports an interface once per address, so its hardware and IPv4 entries are
    // merged here by name.
    std::map<std::string, AdapterRecord> byName;
    for (struct ifaddrs* i = list; i; i = i->ifa_next)
    {
        // ifa_addr can be null, and the family is read through it below.
        if (!i->ifa_name || (i->ifa_flags & IFF_LOOPBACK) || !i->ifa_addr)
            continue;
        AdapterRecord& a = byName[i->ifa_name];
        a.name = i->ifa_name;
        a.index = if_nametoindex(i->ifa_name);
        if (i->ifa_addr->sa_family == AF_PACKET)
        {
            auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
            a.hardware.assign(ll->sll_addr,
                              ll->sll_addr + std::min<size_t>(ll->sll_halen, sizeof ll->sll_addr));
        }
        else if (i->ifa_addr->sa_family == AF_INET)
        {
            char addr[INET_ADDRSTRLEN] = "0.0.0.0", mask[INET_ADDRSTRLEN] = "0.0.0.0";
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, addr,
                      sizeof addr);
            if (i->ifa_netmask)
                inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr,
                          mask, sizeof mask);
            a.addresses.emplace_back(addr, mask);
        }
    }
    freeifaddrs(list);
    for (auto& [name, a] : byName)
        out.push_back(std::move(a));
    // The map yields name order, so the index order has to be made here.
    std::sort(out.begin(), out.end(),
              [](const AdapterRecord& x, const AdapterRecord& y) { return x.index < y.index; });
    return out;
}

DWORD GetAdaptersInfo(PIP_ADAPTER_INFO buffer, PULONG size)
{
    return BuildAdapterList(ListNetworkAdapters(), buffer, size);
}
