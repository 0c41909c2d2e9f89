// A QGuiApplication for GDI and resource tests (fonts and pictures need
// one), made once before the first test runs, offscreen unless told.
#pragma once

#include <QGuiApplication>

#include <cstdlib>

#include <gtest/gtest.h>

class GdiTestApp : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "gdi_test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
};

inline ::testing::Environment* const g_gdiTestApp = ::testing::AddGlobalTestEnvironment(new GdiTestApp);
