// The answer path of the request object: the input is a run of packets fed
// in any order, each "op, length (2 bytes), bytes": op 0 a plain packet (the
// bytes are the whole packet, header included), op 1 a compact one (byte 7
// bit 0x08 forced), op 2 a compressed piece, op 3 a last compressed piece,
// op 4 the bytes compressed here and fed as one whole compressed answer (so
// the inner packets come from the input). Then every reader runs on what
// was queued. No crash, no sanitizer report, no buffer kept.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "comm/FixCall.h"
#include "comm/LibraryStatics.h"
#include "comm/ObjectPool.h"
#include "comm/tests/FixTestHost.h"

using namespace OrloComm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const LONG zippedBefore = GetZippedAnswerAllocator().GetInUseCount();
    {
        CObjectPool pool(4);
        fixtest::TestHost host;
        CFixCall* call = pool.Get();
        call->SetConnection(&host);
        call->SetFunction(1);
        call->Send();
        size_t at = 0;
        while (at + 3 <= size)
        {
            const int op = data[at] % 5;
            size_t n = data[at + 1] | (data[at + 2] << 8);
            at += 3;
            if (n > size - at)
                n = size - at;
            std::string bytes((const char*)data + at, n);
            at += n;
            try
            {
                if (op <= 1)
                {
                    if (bytes.size() < 12 || bytes.size() > FIX_MAX_PACKET)
                        continue;
                    if (op == 1)
                        bytes[7] = (char)(bytes[7] | FIX_BODY_COMPACT);
                    host.Answer(call, bytes);
                }
                else if (op <= 3)
                    call->AddZipBuf(bytes.data(), (int)bytes.size(), op == 3);
                else
                {
                    uLongf z = compressBound(bytes.size());
                    std::string zipped(z, '\0');
                    if (compress((Bytef*)zipped.data(), &z, (const Bytef*)bytes.data(),
                                 bytes.size()) == Z_OK)
                        call->AddZipBuf(zipped.data(), (int)z, TRUE);
                }
            }
            catch (const CQoException&)
            {
                // The receive thread catches these; the request stays usable.
            }
        }
        for (int record = -1; record < 8; ++record)
        {
            for (LONG tag : {1, 2, 35, 95, 96, 507, 508})
            {
                call->GetString(tag, record);
                call->GetLong(tag, record);
                call->GetDouble(tag, record);
                call->HasField(tag, record);
            }
            int n;
            call->GetRaw(record, &n);
        }
        call->GetReturnCode();
        if (call->IsComplete())
            for (int i = 0; i < 4096 && call->SendAndGetNext(); ++i)
                call->GetString(1);
        call->Release();
    }
    if (GetZippedAnswerAllocator().GetInUseCount() != zippedBefore)
        abort(); // a compressed-answer buffer was kept
    return 0;
}
