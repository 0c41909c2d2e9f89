/*
 * Finds the library's module from the address of its own static.
 */
#include "controls/ControlsModule.h"

HINSTANCE ControlsModule()
{
    static const char anchor = 0;
    return ResModuleFromAddress(&anchor);
}
