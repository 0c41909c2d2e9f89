// The session data every connection object owns: the server list, the
// pending-request and subscription lists with their locks, the request pool,
// the handshake state and the receive thread's bookkeeping.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "comm/FixPushCallback.h"
#include "comm/ObjectPool.h"
#include "comm/SyncLock.h"

namespace OrloComm
{
class CFixCall;

struct CFixSessionState
{
    CFixSessionState() : requestPool(0) { requestPool.SetMaxFree(300); }

    std::string sessionText;
    std::vector<std::string> servers;
    LONG nextServer = 0;
    std::atomic<BYTE> receiveStopped{1};
    // While 0 only requests allowed before authentication are sent.
    std::atomic<BYTE> handshakeDone{0};
    // Each entry holds one reference of its list.
    std::vector<CFixCall*> pending;
    std::vector<CFixCall*> active;
    std::vector<CFixCall*> resubscribe;
    std::atomic<BYTE> resubscribeBusy{0};
    CFixCall* current = nullptr;
    CSyncLock handshakeLock;
    CSyncLock subscriptionLock;
    // Serialises renewals; held while a renewal waits for answers.
    CSyncLock resubscribeLock;
    // Guards the resubscribe list itself, for moments only: the receive
    // thread adds to the list and must never wait for a lock that a thread
    // waiting for an answer holds.
    CSyncLock resubscribeListLock;
    std::atomic<DWORD> lastReceiveTick{0};
    std::atomic<DWORD> lastSendTick{0};
    // Tick of the last answer packet that reached a pending request.
    std::atomic<DWORD> lastAnswerTick{0};
    std::string station;
    CObjectPool requestPool;
    void* workerPool = nullptr; // never made in this system
    FIXPUSHCALLBACK globalPush = nullptr;
    BYTE workerPoolOn = 0;
    // How far the reading of the current packet got (for the close trace).
    std::atomic<const char*> receiveStep{"Init"};
    LONG encryptionMode = 1;
    std::string tlsKeyPassword;
    BYTE tlsMethod = 1;
    BYTE tlsVerify = 1;
    BYTE headerExtension = 0;
    // The cipher proposal of the last certificate handshake ("" before).
    std::string cipherProposal;
};
} // namespace OrloComm
