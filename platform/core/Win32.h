// The platform layer's non-GUI interface in one include: the role of the
// original platform's main headers for the system's code.
#pragma once

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"
#include "platform/core/CString.h"
#include "platform/core/Collections.h"
#include "platform/core/Sync.h"
#include "platform/core/WinError.h"
#include "platform/core/File.h"
#include "platform/core/AppInfo.h"
#include "platform/core/NumParse.h"
#include "platform/core/Ini.h"
#include "platform/core/Registry.h"
#include "platform/core/NumberFormat.h"
#include "platform/core/CodePage.h"
