// CScreenSession: what every picture program of the pages sets up before
// its first picture (scripts/screens): the Qt and program objects, the
// loopback exchange loaded from the fixture with its trading server (and
// its web side when asked), and a connection to it as the program's
// session, message boxes answered on their own. Its destructor takes the
// session down, stops the servers and removes the private store it used.
#pragma once

#include <QApplication>

#include <memory>
#include <string>

#include "platform/ui/Afx.h"
#include "sim/SimExchange.h"
#include "sim/SimHttpServer.h"
#include "sim/SimServer.h"

class CTradeFixComm;

class CScreenSession
{
public:
    // program: the executable's name (the Qt argument); appName: the
    // program object's name; label: how messages on stderr begin.
    CScreenSession(const char* program, const char* appName, const char* label);
    ~CScreenSession();
    CScreenSession(const CScreenSession&) = delete;
    CScreenSession& operator=(const CScreenSession&) = delete;

    // Loads the fixture, starts the trading server (and the web side, whose
    // port the exchange then names in its parameters, when web is true) and
    // connects. False, with a message on stderr, when any of it fails.
    bool Start(bool web);
    // The private store in a file of its own (removed again at the end).
    void UsePrivateProfile(const std::string& path);

    sim::SimExchange& Exchange() { return m_exchange; }
    // The web side (Start with web only).
    sim::SimHttpServer& Http() { return *m_http; }
    CTradeFixComm* Comm() { return m_comm; }

private:
    std::string m_program;
    int m_qargc = 1;
    char* m_qargv[2];
    QApplication m_qapp;
    CWinApp m_app;
    std::string m_label;
    sim::SimExchange m_exchange;
    sim::SimServer m_server;
    std::unique_ptr<sim::SimHttpServer> m_http;
    CTradeFixComm* m_comm = nullptr;
    std::string m_profile;
};
