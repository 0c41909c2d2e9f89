// The instant-messaging library the program imports by name. No messaging
// client is installed on this system: each call is recorded (without the
// password) and says so on the standard error stream; neither has a result.
#pragma once

#define QOIM_API __attribute__((visibility("default")))

// Starts the messaging client for the customer; mode 1 opens a talk with
// the peer customer (or null).
QOIM_API void QoIMStart(const char* customer, const char* password, int mode, const char* peer);
// Stops the messaging client.
QOIM_API void QoIMExit();
