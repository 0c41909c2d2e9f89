// What a session shares with its connections and requests: the time-outs,
// the agent and the access type. The cookie store is the process's.
#pragma once

#include <curl/curl.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/http/InternetSession.h"

// The process's cookie store (a libcurl share handle), made on first use.
CURLSH* ProcessCookieShare();
// The "name=value" pairs the store sends to the URL (HttpOnly ones too).
std::vector<std::string> ProcessCookiePairs(const char* url);

struct CInternetSession::State
{
    State();
    ~State();
    CURLSH* share = nullptr; // the process's cookie store
    bool closed = false;
    std::string agent;
    bool direct = false; // no proxy
    DWORD connectTimeout = 60000, sendTimeout = 30000, receiveTimeout = 30000;
    DWORD dataSendTimeout = 30000, dataReceiveTimeout = 30000, connectRetries = 5;
};
