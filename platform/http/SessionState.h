// What a session shares with its connections and requests: the time-outs,
// the agent, the access type and the cookie store (a libcurl share handle).
#pragma once

#include <curl/curl.h>

#include <mutex>
#include <string>

#include "platform/http/InternetSession.h"

struct CInternetSession::State
{
    State();
    ~State();
    std::mutex lock;    // the share handle's data
    CURLSH* share = nullptr;
    bool closed = false;
    std::string agent;
    bool direct = false; // no proxy
    DWORD connectTimeout = 60000, sendTimeout = 30000, receiveTimeout = 30000;
    DWORD dataSendTimeout = 30000, dataReceiveTimeout = 30000, connectRetries = 5;
};
