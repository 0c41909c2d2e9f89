#include "voucher/LibraryObjects.h"

#include "voucher/DictCache.h"
#include "voucher/ReportRecordSet.h"

namespace
{
// Members are made in declaration order and destroyed in reverse, so the
// allocator outlives every record set that holds its pages.
struct LibraryObjects
{
    OrloComm::CIOBuffer::Allocator pages{CPagedRecordSet::kPageSize, 10000};
    CDictCache dictionaries;
    CReportRecordSet spare1, spare2; // made as the library makes them; unused
};

LibraryObjects& Objects()
{
    static LibraryObjects objects;
    return objects;
}

// Made while the library loads.
[[maybe_unused]] LibraryObjects& g_madeAtLoad = Objects();
} // namespace

OrloComm::CIOBuffer::Allocator& GetPageAllocator()
{
    return Objects().pages;
}

CDictCache& GetDictCache()
{
    return Objects().dictionaries;
}
