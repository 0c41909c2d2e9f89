// Resources of a module: what the resource compiler (platform/ui/rc) built
// from the module's .rc script and registered under the module's handle at
// load time; the Win32 look-up functions over them; and the parsed forms of
// dialog, menu, accelerator and tool-bar resources. Texts are GBK.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Export.h"
#include "platform/core/WinTypes.h"
#include "platform/ui/UiTypes.h"

#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_DLGINCLUDE MAKEINTRESOURCE(17)
#define RT_ANICURSOR MAKEINTRESOURCE(21)
#define RT_ANIICON MAKEINTRESOURCE(22)
#define RT_HTML MAKEINTRESOURCE(23)
#define RT_MANIFEST MAKEINTRESOURCE(24)
// The framework's tool-bar resource: WORD version 1, width, height, count,
// then `count` command ids (0 = separator).
#define RT_TOOLBAR MAKEINTRESOURCE(241)

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000

#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

// ---- module registry --------------------------------------------------------
// One resource as the compiler emits it. A type or name with `typeName` /
// `name` null is the number `typeId` / `id`.
struct ResEntry
{
    WORD typeId;
    const char* typeName;
    WORD id;
    const char* name;
    const unsigned char* data;
    DWORD size;
};

// Registers a module's resources for as long as the object lives; the
// compiler puts one in every module's generated source.
class PLATFORM_API ResModuleRegistration
{
public:
    // `anchor` is any address inside the module; it names the module.
    ResModuleRegistration(const void* anchor, const ResEntry* entries, int count);
    ~ResModuleRegistration();
    ResModuleRegistration(const ResModuleRegistration&) = delete;
    ResModuleRegistration& operator=(const ResModuleRegistration&) = delete;
    HINSTANCE Module() const { return m_module; }

private:
    HINSTANCE m_module;
    const ResEntry* m_entries;
};

// The handle of the module (executable or shared library) holding `address`:
// its load address, the same value for every address inside it.
PLATFORM_API HINSTANCE ResModuleFromAddress(const void* address);
// The executable's handle (what GetModuleHandle(NULL) answers).
PLATFORM_API HINSTANCE ResExecutableModule();
// Modules with registered resources, in registration order.
PLATFORM_API std::vector<HINSTANCE> ResModules();
// The framework's resource source (AfxGetResourceHandle); the executable
// until set. Setting null restores the executable.
PLATFORM_API HINSTANCE ResGetCurrentModule();
PLATFORM_API void ResSetCurrentModule(HINSTANCE module);
// The module that holds the resource: the current module first, then every
// registered module in order, the executable last (AfxFindResourceHandle).
// Null when none has it.
PLATFORM_API HINSTANCE ResFindModule(LPCSTR name, LPCSTR type);

// ---- Win32 look-up ----------------------------------------------------------
// A null module means the executable. Names and types are numbers made with
// MAKEINTRESOURCE, "#123" texts, or names compared without ASCII case.
PLATFORM_API HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type);
PLATFORM_API HRSRC FindResourceEx(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
PLATFORM_API HGLOBAL LoadResource(HMODULE module, HRSRC res);
PLATFORM_API LPVOID LockResource(HGLOBAL data);
PLATFORM_API DWORD SizeofResource(HMODULE module, HRSRC res);
PLATFORM_API BOOL FreeResource(HGLOBAL data);
// Copies string `id` (GBK) into buf, at most size-1 bytes and never through
// the middle of a double-byte character, always terminated; returns the
// bytes copied, 0 when absent. With size 0, stores a read-only pointer to the
// string in *(LPCSTR*)buf and returns its length.
PLATFORM_API int LoadString(HINSTANCE module, UINT id, LPSTR buf, int size);
PLATFORM_API HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name);
// A null module loads the system icon/cursor IDI_* / IDC_*.
PLATFORM_API HICON LoadIcon(HINSTANCE module, LPCSTR name);
PLATFORM_API HCURSOR LoadCursor(HINSTANCE module, LPCSTR name);
PLATFORM_API HANDLE LoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);

// ---- parsed resource forms ----------------------------------------------------
// A dialog control after the compiler resolved the short statements
// (PUSHBUTTON, LTEXT, ...) into class and style. Class names are the window
// class ("BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX", or a
// custom class such as "msctls_updown32"), upper case for the predefined ones.
struct DialogItemTemplate
{
    std::string className;
    std::string text;  // GBK; for ICON and bitmap statics the resource name
    int textId = -1;   // when the text is a number (an icon resource id)
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD helpId = 0;
    RECT rect{};  // dialog units: left, top, right, bottom
};

struct DialogTemplate
{
    bool extended = false;  // DIALOGEX
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};  // dialog units
    std::string caption;  // GBK
    std::string menu;     // menu resource: name, or "#id"
    std::string className;
    std::string fontFace; // GBK, empty when the template has no FONT
    int fontSize = 0;     // points
    int fontWeight = 0;
    bool fontItalic = false;
    int fontCharset = 1;
    std::vector<DialogItemTemplate> items;
};

// Menu items; popups have children. Flags are the MF_* bits (MF_POPUP,
// MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_MENUBARBREAK,
// MF_MENUBREAK, MF_HELP) for MENU; MENUEX keeps type and state apart.
struct MenuItemTemplate
{
    std::string text;  // GBK, with '&' and '\t' as written
    UINT id = 0;
    UINT flags = 0;
    UINT type = 0;     // MENUEX: MFT_*
    UINT state = 0;    // MENUEX: MFS_*
    std::vector<MenuItemTemplate> children;
};
struct MenuTemplate
{
    bool extended = false;
    std::vector<MenuItemTemplate> items;
};

// One accelerator: FVIRTKEY 0x01, FNOINVERT 0x02, FSHIFT 0x04, FCONTROL 0x08,
// FALT 0x10.
struct AccelEntry
{
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};

struct ToolbarTemplate
{
    int width = 0, height = 0;
    std::vector<UINT> ids;  // 0 = separator
};

// VERSIONINFO: fixed values and the string table ("CompanyName", ...).
struct VersionInfo
{
    DWORD fileVersionMS = 0, fileVersionLS = 0, productVersionMS = 0, productVersionLS = 0;
    DWORD fileFlagsMask = 0, fileFlags = 0, fileOS = 0, fileType = 0, fileSubtype = 0;
    std::vector<std::pair<std::string, std::string>> strings;  // GBK
};

// Each loads the resource from `module` (null = the executable) and parses
// it; false when absent or malformed.
PLATFORM_API bool ResLoadDialog(HINSTANCE module, LPCSTR name, DialogTemplate* out);
PLATFORM_API bool ResLoadMenu(HINSTANCE module, LPCSTR name, MenuTemplate* out);
PLATFORM_API bool ResLoadAccelerators(HINSTANCE module, LPCSTR name, std::vector<AccelEntry>* out);
PLATFORM_API bool ResLoadToolbar(HINSTANCE module, LPCSTR name, ToolbarTemplate* out);
PLATFORM_API bool ResLoadVersionInfo(HINSTANCE module, LPCSTR name, VersionInfo* out);
// The parsers over locked resource bytes.
PLATFORM_API bool ResParseDialog(const void* data, DWORD size, DialogTemplate* out);
PLATFORM_API bool ResParseMenu(const void* data, DWORD size, MenuTemplate* out);
