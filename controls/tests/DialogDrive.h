// Drives a modal dialog of the library from inside its own modal loop (the
// tests' shared driver).
#pragma once

#include "controls/tests/FormTest.h"
#include "tests/support/DialogDrive.h"

using dialogdrive::CDrivenDialog;
