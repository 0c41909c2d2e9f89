// The voucher library's process-wide objects, made when the library is
// loaded and destroyed when it is unloaded, in one order: the page allocator
// first (every record set returns its pages to it), then the dictionary
// cache and two spare record sets.
#pragma once

#include "comm/IOBuffer.h"

class CDictCache;

// 16384-byte pages of the paged record sets; keeps up to 10000 free pages.
OrloComm::CIOBuffer::Allocator& GetPageAllocator();
// The one dictionary cache of the process.
CDictCache& GetDictCache();
