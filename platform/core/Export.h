// Symbol export for the project's shared libraries. Every library is built
// with hidden visibility; what it offers others is marked explicitly.
#pragma once

// The platform layer's own interface.
#define PLATFORM_API __attribute__((visibility("default")))

// Whole classes, free functions and data exported by an extension library
// (libPelmor.so); the same names the system's headers use.
#define AFX_EXT_CLASS __attribute__((visibility("default")))
#define AFX_EXT_API __attribute__((visibility("default")))
#define AFX_EXT_DATA __attribute__((visibility("default")))
