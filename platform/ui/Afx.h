// The GUI layer in one include: what the system's code includes for windows,
// the framework, dialogs, controls, GDI and resources (the role of the
// original framework's main headers).
#pragma once

#include "platform/core/Win32.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/AfxGdi.h"
#include "platform/ui/res/Resources.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/ControlDefs.h"
#include "platform/ui/CommCtrlDefs.h"
#include "platform/ui/AfxObject.h"
#include "platform/ui/CmdTarget.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/WindowDC.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/DialogManager.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FormView.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/ToolTip.h"
#include "platform/ui/AfxColl.h"
#include "platform/ui/AfxTime.h"
