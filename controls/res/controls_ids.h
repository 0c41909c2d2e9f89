// Resource numbers of the controls library (its own module's resources).
#pragma once

#define IDB_MSGWND_CLOSE 104
#define IDB_MSGWND 107
#define IDR_WAVE_DEFAULT 108
#define IDR_WAVE_TYPE3 109
#define IDR_WAVE_TYPE1 110
#define IDR_WAVE_TYPE2 111
