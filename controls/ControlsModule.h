// The controls library's own module: where its bitmaps, icons, sounds and
// dialog templates are found (never the program's module).
#pragma once

#include "platform/ui/Afx.h"

AFX_EXT_API HINSTANCE ControlsModule();

// Makes the library's module the framework's resource source for as long as
// it lives, and puts the previous source back.
class ControlsResourceScope
{
public:
    ControlsResourceScope() : m_saved(AfxGetResourceHandle())
    {
        AfxSetResourceHandle(ControlsModule());
    }
    ~ControlsResourceScope() { AfxSetResourceHandle(m_saved); }
    ControlsResourceScope(const ControlsResourceScope&) = delete;
    ControlsResourceScope& operator=(const ControlsResourceScope&) = delete;

private:
    HINSTANCE m_saved;
};
