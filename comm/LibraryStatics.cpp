#include "comm/LibraryStatics.h"

#include <memory>
#include <string>
#include <vector>

#include "comm/FixPacket.h"
#include "comm/PacketCodec.h"
#include "comm/SyncLock.h"

namespace OrloComm
{
namespace
{
// The members are made in declaration order, which is the order the system
// makes its statics in; only one order matters: the zipped-answer limit is
// computed before the two allocators sized from it. Members that nothing
// uses are kept so that the process holds what the system holds.
struct LibraryStatics
{
    std::vector<std::unique_ptr<CPooledObject>> ownedObjects; // deleted at exit
    std::vector<void*> emptyArray;
    // (here the system makes its two locks, the named-item table and then
    // the crypto registry: GetCryptoRegistry)
    CSyncLock lock1, lock2;
    struct NamedItem
    {
        std::string name;
        std::vector<LONG> first, second;
    };
    struct
    {
        CSyncLock lock;
        std::vector<NamedItem> items;
    } namedItems;
    CObjectPool requestShapedPool{5000};
    LONG zippedAnswerLimit = 12 + (LONG)(32768 * 1.001);
    CIOBuffer::Allocator zippedAnswers{zippedAnswerLimit + 10, 1000};
    CIOBuffer::Allocator zippedAnswers2{zippedAnswerLimit + 10, 1000};
    CPacketCodecSet codecSet;
    CSyncLock lock3;
    CIOBuffer::Allocator buffers8k{8192, 1000};
    struct
    {
        CSyncLock lock;
        LONG values[3] = {5, 1, 0};
        std::vector<void*> items;
    } record;
    // (here the system makes the cipher-scratch allocator: CipherScratchAllocator)
    CIOBuffer::Allocator buffers16k{16384, 10000};
    std::string base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // (then the RSA public-key class lock: CRsaPublicKey's own)
    CObjectPool requestShapedPool2{500};
    CSyncLock lock4;
    // (then the built-in RSA class lock: CRsaAlgorithm's own)
    CObjectPool processRequestPool{300};
};

LibraryStatics& Statics()
{
    static LibraryStatics statics;
    return statics;
}

// Makes them at start-up, before main, as the system does.
[[maybe_unused]] LibraryStatics& g_madeAtStart = Statics();
} // namespace

CIOBuffer::Allocator& GetZippedAnswerAllocator()
{
    return Statics().zippedAnswers;
}
LONG GetZippedAnswerLimit()
{
    return Statics().zippedAnswerLimit;
}
CObjectPool& GetProcessRequestPool()
{
    return Statics().processRequestPool;
}
CPacketCodecSet& GetPacketCodecSet()
{
    return Statics().codecSet;
}
} // namespace OrloComm
