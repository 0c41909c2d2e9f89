// The contract between the crypto registry and an outside crypto library:
// the factories of the two algorithm kinds and the record of four lists that
// the library's exported QoCrypto fills. A library is built against this
// header (and the two algorithm headers) with the same compiler and
// standard library as the program, so that it can append to the lists.
#pragma once

#include <string>
#include <vector>

#include "comm/AsymmetricAlgorithm.h"
#include "comm/SymmetricAlgorithm.h"

namespace OrloComm
{
// Makes a new algorithm object that belongs to the caller (deleted through
// its virtual destructor). Symmetric factories are called with (0, 0),
// asymmetric ones with (the caller's argument, 0).
typedef CSymmetricAlgorithm* (*PFN_CREATE_SYMMETRIC)(LPVOID, LPVOID);
typedef CAsymmetricAlgorithm* (*PFN_CREATE_ASYMMETRIC)(LPVOID, LPVOID);

// Handed to QoCrypto empty; the i-th name belongs to the i-th factory. The
// registry owns the record and frees it after the call.
struct QO_CRYPTO_LISTS
{
    std::vector<std::string> symmetricNames;
    std::vector<PFN_CREATE_SYMMETRIC> symmetricFactories;
    std::vector<std::string> asymmetricNames;
    std::vector<PFN_CREATE_ASYMMETRIC> asymmetricFactories;
};
} // namespace OrloComm

// The two exports, looked up by these names. QoCrypto is called with
// version 1 and returns non-zero on success; QoEngine is called once with
// (0, 0) after the algorithms were taken.
extern "C"
{
    typedef int (*PFN_QOCRYPTO)(int version, OrloComm::QO_CRYPTO_LISTS* lists);
    typedef int (*PFN_QOENGINE)(LPVOID, LPVOID);
}
#define QO_CRYPTO_EXPORT extern "C" __attribute__((visibility("default")))
