// The chart library's exported interface (libHarnbel.so).
#pragma once

#define HARNBEL_API __attribute__((visibility("default")))
