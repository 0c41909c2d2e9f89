// CWinThread and CWinApp: a thread with a message loop (PumpMessage, the
// PreTranslateMessage filter, idle processing) and the application object,
// whose names (m_pszAppName, m_pszProfileName, m_pszHelpFilePath) are the
// ones the configuration code reads through CAppInfo. Extension modules
// with their own resources (CDynLinkLibrary) chain into the resource search.
#pragma once

#include "platform/core/AppInfo.h"
#include "platform/core/Thread.h"
#include "platform/ui/Wnd.h"

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15

class PLATFORM_API CWinThread : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    typedef UINT (*AFX_THREADPROC)(LPVOID);
    CWinThread(AFX_THREADPROC proc, LPVOID param);
    ~CWinThread() override;

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    int m_nThreadPriority = 0;
    operator HANDLE() const { return m_hThread; }

    // CREATE_SUSPENDED makes the thread wait before its body until
    // ResumeThread, which answers the suspend count it had (1, then 0);
    // a running thread cannot be suspended (SuspendThread answers -1).
    BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0, void* security = nullptr);
    DWORD ResumeThread();
    DWORD SuspendThread() { return (DWORD)-1; }
    // The priority is kept and answered; every thread runs at the default
    // scheduling of the process.
    BOOL SetThreadPriority(int p);
    int GetThreadPriority() const { return m_nThreadPriority; }
    BOOL PostThreadMessage(UINT msg, WPARAM wp, LPARAM lp) { return ::PostThreadMessage(m_nThreadID, msg, wp, lp); }
    virtual CWnd* GetMainWnd();

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop: GetMessage, PreTranslateMessage, dispatch, idle
    // processing; ends at WM_QUIT with ExitInstance's result.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG count);
    virtual BOOL IsIdleMessage(MSG* msg);
    virtual void Delete();
    virtual LRESULT ProcessWndProcException(void*, const MSG*) { return 0; }

    HANDLE m_hResume = nullptr; // while CREATE_SUSPENDED holds the thread
    DWORD m_nSuspendCount = 0;
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
    MSG m_msgCur{};
    int m_exitCode = 0;
};

class CDocTemplate;

class PLATFORM_API CWinApp : public CWinThread, public CAppInfo
{
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCSTR m_pszRegistryKey = nullptr;

    BOOL InitInstance() override;
    int ExitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG count) override;
    virtual BOOL InitApplication() { return TRUE; }
    virtual int DoMessageBox(LPCSTR prompt, UINT type, UINT helpId);
    void SetRegistryKey(LPCSTR key) { m_pszRegistryKey = key; }
    // The controls always draw in 3-D: enabling it succeeds and changes
    // nothing, as the framework's own calls do on every current system.
    BOOL Enable3dControls() { return TRUE; }
    BOOL Enable3dControlsStatic() { return TRUE; }
    HICON LoadIcon(LPCSTR name) const;
    HICON LoadIcon(UINT id) const;
    HICON LoadStandardIcon(LPCSTR name) const;
    HCURSOR LoadCursor(LPCSTR name) const;
    HCURSOR LoadCursor(UINT id) const;
    HCURSOR LoadStandardCursor(LPCSTR name) const;
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int def);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR def = nullptr);
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
    // Registers a document template; the application keeps and deletes it
    // (Document.cpp).
    void AddDocTemplate(CDocTemplate* tpl);
};

// The application object (the one CWinApp registered); nullptr before.
PLATFORM_API CWinApp* AfxGetApp();
// The calling thread's CWinThread (the application's thread for the UI
// thread), or nullptr.
PLATFORM_API CWinThread* AfxGetThread();
PLATFORM_API CWnd* AfxGetMainWnd();
PLATFORM_API LPCSTR AfxGetAppName();
PLATFORM_API HINSTANCE AfxGetInstanceHandle();
// One message through the calling thread's loop (CWinThread::PumpMessage
// when the thread has one); FALSE at WM_QUIT.
PLATFORM_API BOOL AfxPumpMessage();
// The calling thread's temporary objects (the CWnd and CImageList objects
// that FromHandle makes for handles no object is attached to) are freed in
// its idle time unless locked: AfxLockTempMaps counts a lock, and
// AfxUnlockTempMaps releases one and, when none is left and deleteTemps is
// TRUE, frees them. Answers TRUE when a lock was released.
PLATFORM_API void AfxLockTempMaps();
PLATFORM_API BOOL AfxUnlockTempMaps(BOOL deleteTemps = TRUE);
// The exit code of the WM_QUIT AfxPumpMessage last saw on this thread.
PLATFORM_API int AfxGetCurrentQuitCode();
PLATFORM_API BOOL AfxPreTranslateMessage(MSG* msg);
// Starts a worker thread running proc(param); the CWinThread deletes itself
// at the end unless m_bAutoDelete is cleared.
PLATFORM_API CWinThread* AfxBeginThread(CWinThread::AFX_THREADPROC proc, LPVOID param, int priority = 0,
                                        UINT stackSize = 0, DWORD flags = 0, void* security = nullptr);
// Starts a thread of a CWinThread class (a user-interface thread with its
// own message loop).
PLATFORM_API CWinThread* AfxBeginThread(CRuntimeClass* cls, int priority = 0, UINT stackSize = 0, DWORD flags = 0,
                                        void* security = nullptr);
PLATFORM_API void AfxEndThread(UINT exitCode, BOOL deleteThread = TRUE);
// Runs the application: InitApplication, InitInstance, then Run (or
// ExitInstance when InitInstance fails). The role of WinMain.
PLATFORM_API int AfxWinMain(int argc, char** argv);
PLATFORM_API void AfxPostQuitMessage(int code);

// ---- extension modules ----
struct PLATFORM_API AFX_EXTENSION_MODULE
{
    BOOL bInitialized = FALSE;
    HMODULE hModule = nullptr;
    HMODULE hResource = nullptr;
};

class PLATFORM_API CDynLinkLibrary : public CCmdTarget
{
    DECLARE_DYNAMIC(CDynLinkLibrary)
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL system = FALSE);
    ~CDynLinkLibrary() override;
    HMODULE m_hModule;
    HMODULE m_hResource;
    BOOL m_bSystem;
};

// Fills state for the module holding `anchor` (any address inside it).
PLATFORM_API BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
PLATFORM_API void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);
PLATFORM_API HINSTANCE AfxGetResourceHandle();
PLATFORM_API void AfxSetResourceHandle(HINSTANCE module);
PLATFORM_API HINSTANCE AfxFindResourceHandle(LPCSTR name, LPCSTR type);
// Enables control containment. The layer hosts its only control of that
// kind, the web browser, as a window of its own (platform/web), so nothing
// needs setting up: the call is accepted and changes nothing.
PLATFORM_API void AfxEnableControlContainer(void* occManager = nullptr);
