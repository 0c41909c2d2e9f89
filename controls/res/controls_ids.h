// Resource numbers of the controls library (its own module's resources).
#pragma once

#define IDB_MSGWND_CLOSE 104
#define IDB_MSGWND 107
#define IDR_WAVE_DEFAULT 108
#define IDR_WAVE_TYPE3 109
#define IDR_WAVE_TYPE1 110
#define IDR_WAVE_TYPE2 111

// Form controls: the button frame templates, the balloon and keyboard icons
// and the soft keyboard's dialog.
#define IDB_FRAME_TEMPLATE0 100
#define IDB_FRAME_TEMPLATE1 101
#define IDI_BALLOON_WARNING 112
#define IDI_BALLOON_INFO 113
#define IDI_BALLOON_QUESTION 114
#define IDI_BALLOON_ERROR 115
#define IDI_KEYBOARD 116
#define IDD_SECURE_KEYBOARD 130

// Bar and list controls: the split button's arrow, the list header's check
// and sort images.
#define IDB_SPLIT_ARROW 105
#define IDB_HEADER_IMAGES 102
// The dialog bar's sizing cursors: up-down (horizontally docked bar) and
// left-right (vertically docked bar).
#define IDC_BAR_SIZE_VERT 117
#define IDC_BAR_SIZE_HORZ 118

// The record-set grid: its check bitmap (seven 13 x 13 images).
#define IDB_GRID_CHECK 150

// Record lists: the column chooser (its tree images), the row-spacing and
// the list style dialogs.
#define IDD_FLEX_HEADER 131
#define IDD_ROW_SPACE 132
#define IDD_GRID_STYLE 133
#define IDB_HEADER_CHECK 140
