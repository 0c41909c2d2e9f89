// CWinThread, CWinApp, the message pump and extension modules.
#include "platform/ui/WinApp.h"

#include <thread>

#include "platform/core/Ini.h"
#include "platform/core/Thread.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/res/Resources.h"

namespace
{
// The application object is shared by the whole process, while the current thread object and the
// quit code are kept per thread. CWinApp's constructor sets both pointers on the thread that
// builds it, and ThreadEntry sets t_thread for threads begun through CreateThread. AfxGetThread,
// and through it the free pump and filter functions, finds its object here, so a thread started
// any other way has none and takes their fallback paths.
CWinApp* g_app = nullptr;
thread_local CWinThread* t_thread = nullptr;
thread_local int t_quitCode = 0;
} // namespace

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)
IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)

CWinThread::CWinThread() = default;
CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}
CWinThread::~CWinThread()
{
    if (m_hThread)
        CloseHandle(m_hThread);
    // A thread still held at its gate keeps waiting on it: the gate stays.
    if (m_hResume && m_nSuspendCount == 0)
        CloseHandle(m_hResume);
    if (t_thread == this)
        t_thread = nullptr;
}

CWnd* CWinThread::GetMainWnd()
{
    if (m_pMainWnd)
        return m_pMainWnd;
    // A secondary thread without a window of its own borrows the application's main window.
    if (this != AfxGetApp() && AfxGetApp())
        return AfxGetApp()->m_pMainWnd;
    return nullptr;
}

BOOL CWinThread::InitInstance() { return FALSE; }
int CWinThread::ExitInstance() { return m_exitCode; }

// TRUE means the message is consumed and PumpMessage neither translates nor dispatches it. Any
// filter that answers TRUE ends the search.
BOOL CWinThread::PreTranslateMessage(MSG* msg)
{
    if (!msg->hwnd)
    {
        // A thread message: ON_THREAD_MESSAGE entries of the thread object.
        const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), msg->message, 0, 0);
        if (e)
        {
            LRESULT r = 0;
            // The handler's result in r is dropped, as a posted thread message has no sender
            // waiting for it.
            e->thunk(this, e, msg->wParam, msg->lParam, nullptr, &r);
            return TRUE;
        }
    }
    CWnd* main = GetMainWnd();
    // From the target window up to the main window, each object's filter.
    for (HWND h = msg->hwnd; h; h = ::GetParent(h))
    {
        if (CWnd* w = CWnd::FromHandlePermanent(h))
            if (w->PreTranslateMessage(msg))
                return TRUE;
        // The main window's own filter has just run in this pass, so the walk stops here and does
        // not offer it the message twice.
        if (main && h == main->m_hWnd)
            return FALSE;
    }
    if (main && msg->hwnd)
    {
        // Reached only when the walk did not meet the main window. For a key in a button of a
        // separate top-level frame, the button and the frame filter first, then the main window
        // gets its turn, for instance for its accelerators.
        HWND top = ::GetAncestor(msg->hwnd, GA_ROOT);
        if (top != main->m_hWnd)
            return main->PreTranslateMessage(msg);
    }
    return FALSE;
}

BOOL CWinThread::PumpMessage()
{
    if (!::GetMessage(&m_msgCur, nullptr, 0, 0))
    {
        // The code is stored twice: AfxGetCurrentQuitCode reads the thread's copy, and
        // ExitInstance returns m_exitCode. Both must be set before FALSE makes Run call
        // ExitInstance.
        t_quitCode = (int)m_msgCur.wParam;
        m_exitCode = t_quitCode;
        return FALSE;
    }
    // WM_KICKIDLE is taken from the queue but goes to no window. Its effect comes afterwards in
    // Run, where IsIdleMessage accepts it and idle processing starts again.
    if (m_msgCur.message != WM_KICKIDLE && !AfxPreTranslateMessage(&m_msgCur))
    {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::OnIdle(LONG count)
{
    if (count <= 0)
    {
        // The main window's controls update their state (ON_UPDATE_COMMAND_UI).
        CWnd* main = GetMainWnd();
        if (main && main->m_hWnd && ::IsWindowVisible(main->m_hWnd))
        {
            // The main window itself first (a frame's delayed layout and
            // title), then its bars and controls.
            ::SendMessage(main->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            // The handle is tested again because a handler of the message just sent may have
            // destroyed the window.
            if (main->m_hWnd)
                main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
        // Other frames of the thread (floating and secondary frames).
        AfxIdleUpdateFrames(TRUE);
    }
    else if (ui::TempMapLockCount() == 0)
    {
        // Later idle passes free the thread's temporary objects.
        AfxLockTempMaps();
        // Temporary objects are freed only when the last lock is released, so a lock is taken just
        // to be released. The count was zero before, so this goes 0, 1, 0 and frees them.
        AfxUnlockTempMaps();
    }
    // FALSE tells Run to stop idling until the next idle message. An override that returns TRUE is
    // called again with count one higher while the queue stays empty.
    return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* msg)
{
    static POINT last{-1, -1};
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_NCMOUSEMOVE)
    {
        // A mouse message at an unchanged position does not restart idle work. After a move to
        // (10, 20), a second one at (10, 20) answers FALSE and one at (11, 20) answers TRUE.
        if (msg->pt.x == last.x && msg->pt.y == last.y)
            return FALSE;
        last = msg->pt;
        return TRUE;
    }
    return msg->message != WM_PAINT && msg->message != 0x0118 && msg->message != WM_TIMER;
}

int CWinThread::Run()
{
    // Starting as true gives the thread one idle pass before its first message if the queue is
    // empty.
    bool idle = true;
    LONG count = 0;
    for (;;)
    {
        while (idle && !::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE))
        {
            if (!OnIdle(count++))
                idle = false;
        }
        // The body runs at least once even with an empty queue: PumpMessage then blocks in
        // GetMessage, which is where the thread sleeps once idling is over.
        do
        {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&m_msgCur))
            {
                idle = true;
                count = 0;
            }
        } while (::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

void CWinThread::Delete()
{
    // After this call the caller must not touch the object. With m_bAutoDelete set it has to come
    // from new.
    if (m_bAutoDelete)
        delete this;
}

namespace
{
struct ThreadStart
{
    CWinThread* thread;
    HANDLE resume; // opened by ResumeThread
};
} // namespace

static unsigned ThreadEntry(void* arg)
{
    // The new thread owns the start block and frees it at once. CreateThread frees it only when no
    // thread was started.
    ThreadStart start = *(ThreadStart*)arg;
    delete (ThreadStart*)arg;
    // The thread waits here for ResumeThread; its object is not touched
    // before (the creator may change m_bAutoDelete meanwhile).
    WaitForSingleObject(start.resume, INFINITE);
    auto* t = start.thread;
    t_thread = t;
    t->m_nThreadID = GetCurrentThreadId();
    ui::CurrentQueue(); // the thread's queue exists before anyone posts to it
    unsigned code;
    // A worker runs its procedure and needs no message loop. Otherwise InitInstance decides: TRUE
    // enters Run, which calls ExitInstance itself at WM_QUIT, and FALSE calls ExitInstance
    // directly, so it runs once on either path.
    if (t->m_pfnThreadProc)
        code = t->m_pfnThreadProc(t->m_pThreadParams);
    else if (t->InitInstance())
        code = (unsigned)t->Run();
    else
        code = (unsigned)t->ExitInstance();
    // Cleared before Delete, which may free the object; the exit code is already in a local for
    // the same reason.
    t_thread = nullptr;
    t->Delete();
    return code;
}

// The stack size and security arguments are accepted but not used.
BOOL CWinThread::CreateThread(DWORD flags, UINT, void*)
{
    // The thread waits at a gate until the object knows its handle and id
    // (a thread that deletes itself at its end could otherwise end first);
    // with CREATE_SUSPENDED the gate stays shut until ResumeThread.
    HANDLE gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!gate)
        return FALSE;
    auto* start = new ThreadStart{this, gate};
    unsigned tid = 0;
    uintptr_t h = _beginthreadex(nullptr, 0, &ThreadEntry, start, 0, &tid);
    if (!h)
    {
        delete start;
        CloseHandle(gate);
        return FALSE;
    }
    m_hThread = (HANDLE)h;
    if (!m_nThreadID)
        m_nThreadID = tid;
    m_hResume = gate;
    // The count must be 1 before ResumeThread, which opens the gate only on the step from 1 to 0.
    // Once the gate is open the thread may finish and delete this object, so no member is used
    // after that call.
    m_nSuspendCount = 1;
    if (!(flags & CREATE_SUSPENDED))
        ResumeThread();
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    // Copied first, since the object may be gone once the event is set. The first call after
    // CreateThread with CREATE_SUSPENDED returns 1, and a further call returns 0 and changes
    // nothing.
    DWORD previous = m_nSuspendCount;
    if (m_nSuspendCount && --m_nSuspendCount == 0 && m_hResume)
        SetEvent(m_hResume);
    return previous;
}

BOOL CWinThread::SetThreadPriority(int p)
{
    // Accepted values are -15, 15 and -2 to 2. A value such as 3 is refused and the stored
    // priority stays as it was.
    if (p != THREAD_PRIORITY_IDLE && p != THREAD_PRIORITY_TIME_CRITICAL && (p < -2 || p > 2))
    {
        SetLastError(87); // ERROR_INVALID_PARAMETER
        return FALSE;
    }
    m_nThreadPriority = p;
    return TRUE;
}

// An auto-deleting thread may already have ended when the pointer is returned. A caller that wants
// to keep it should pass CREATE_SUSPENDED, clear m_bAutoDelete, then call ResumeThread.
CWinThread* AfxBeginThread(CWinThread::AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD flags,
                           void* security)
{
    auto* t = new CWinThread(proc, param);
    t->m_nThreadPriority = priority;
    if (!t->CreateThread(flags, stackSize, security))
    {
        delete t;
        return nullptr;
    }
    return t;
}

CWinThread* AfxBeginThread(CRuntimeClass* cls, int priority, UINT stackSize, DWORD flags, void* security)
{
    CObject* o = cls ? cls->CreateObject() : nullptr;
    auto* t = dynamic_cast<CWinThread*>(o);
    if (!t)
    {
        // The class made an object that is not a CWinThread; it is freed here because nobody else
        // holds it. For a null class or a failed creation o is null and the delete does nothing.
        delete o;
        return nullptr;
    }
    t->m_nThreadPriority = priority;
    if (!t->CreateThread(flags, stackSize, security))
    {
        delete t;
        return nullptr;
    }
    return t;
}

// Control returns to the caller, so the code after the call still runs.
void AfxEndThread(UINT exitCode, BOOL)
{
    // Threads end by returning from their procedure; a call here asks the
    // thread's loop to end.
    ::PostQuitMessage((int)exitCode);
}

// ---- CWinApp ----
CWinApp::CWinApp(LPCSTR appName)
{
    if (appName)
        m_pszAppName = appName;
    g_app = this;
    t_thread = this;
    m_hInstance = ResExecutableModule();
    AfxSetAppInfo(this);
}

CWinApp::~CWinApp()
{
    // A CWinApp built later may have taken over the registration, which must then survive the end
    // of this one.
    if (g_app == this)
    {
        g_app = nullptr;
        AfxSetAppInfo(nullptr);
    }
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return m_exitCode; }

int CWinApp::Run()
{
    // Without a main window nothing would be there to close and end the loop, so a quit message
    // with code 0 is posted before it starts.
    if (!m_pMainWnd)
        AfxPostQuitMessage(0);
    return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG count) { return CWinThread::OnIdle(count); }

int CWinApp::DoMessageBox(LPCSTR prompt, UINT type, UINT)
{
    CWnd* owner = CWnd::GetSafeOwner(nullptr);
    return ::MessageBox(CWnd::SafeHwndOf(owner), prompt, m_pszAppName, AfxDefaultBoxIcon(type));
}

HICON CWinApp::LoadIcon(LPCSTR name) const { return ::LoadIcon(AfxFindResourceHandle(name, RT_GROUP_ICON), name); }
HICON CWinApp::LoadIcon(UINT id) const { return LoadIcon(MAKEINTRESOURCE(id)); }
HICON CWinApp::LoadStandardIcon(LPCSTR name) const { return ::LoadIcon(nullptr, name); }
HCURSOR CWinApp::LoadCursor(LPCSTR name) const
{
    return ::LoadCursor(AfxFindResourceHandle(name, RT_GROUP_CURSOR), name);
}
HCURSOR CWinApp::LoadCursor(UINT id) const { return LoadCursor(MAKEINTRESOURCE(id)); }
HCURSOR CWinApp::LoadStandardCursor(LPCSTR name) const { return ::LoadCursor(nullptr, name); }

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int def)
{
    return GetPrivateProfileInt(section, entry, def, m_pszProfileName);
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value)
{
    // The longest value, -2147483648, takes 11 characters and the terminator, so 16 bytes are
    // enough.
    char buf[16];
    snprintf(buf, sizeof(buf), "%d", value);
    return WritePrivateProfileString(section, entry, buf, m_pszProfileName);
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR def)
{
    // The buffer limits a value to 4095 characters and the terminator.
    char buf[4096];
    GetPrivateProfileString(section, entry, def ? def : "", buf, sizeof(buf), m_pszProfileName);
    return CString(buf);
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value)
{
    return WritePrivateProfileString(section, entry, value, m_pszProfileName);
}

CWinApp* AfxGetApp() { return g_app; }

CWinThread* AfxGetThread()
{
    if (t_thread)
        return t_thread;
    // Covers the UI thread while no object is recorded for it; other threads without an object get
    // nullptr.
    if (g_app && ui::IsUiThread())
        return g_app;
    return nullptr;
}

CWnd* AfxGetMainWnd()
{
    CWinThread* t = AfxGetThread();
    if (t)
        return t->GetMainWnd();
    return g_app ? g_app->m_pMainWnd : nullptr;
}

LPCSTR AfxGetAppName() { return AfxGetAppInfo()->m_pszAppName; }
HINSTANCE AfxGetInstanceHandle() { return g_app && g_app->m_hInstance ? g_app->m_hInstance : ResExecutableModule(); }

BOOL AfxPreTranslateMessage(MSG* msg)
{
    CWinThread* t = AfxGetThread();
    if (t)
        return t->PreTranslateMessage(msg);
    // No thread object: the windows' own filters still run.
    for (HWND h = msg->hwnd; h; h = ::GetParent(h))
        if (CWnd* w = CWnd::FromHandlePermanent(h))
            if (w->PreTranslateMessage(msg))
                return TRUE;
    return FALSE;
}

BOOL AfxPumpMessage()
{
    CWinThread* t = AfxGetThread();
    if (t)
    {
        BOOL r = t->PumpMessage();
        // PumpMessage is virtual, so an override need not have recorded the quit code; it is taken
        // again from the thread's current message.
        if (!r)
            t_quitCode = (int)t->m_msgCur.wParam;
        return r;
    }
    MSG msg;
    if (!::GetMessage(&msg, nullptr, 0, 0))
    {
        t_quitCode = (int)msg.wParam;
        return FALSE;
    }
    if (!AfxPreTranslateMessage(&msg))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    return TRUE;
}

int AfxGetCurrentQuitCode() { return t_quitCode; }
void AfxPostQuitMessage(int code) { ::PostQuitMessage(code); }

int AfxWinMain(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    ui::EnsureApp();
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    int r;
    // InitInstance is skipped when InitApplication fails. Either failure destroys a main window
    // that was already made and takes the result from ExitInstance; on success Run calls
    // ExitInstance itself.
    if (!app->InitApplication() || !app->InitInstance())
    {
        if (app->m_pMainWnd)
            app->m_pMainWnd->DestroyWindow();
        r = app->ExitInstance();
    }
    else
        r = app->Run();
    return r;
}

// ---- extension modules ----
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module)
{
    state.hModule = module;
    state.hResource = module;
    state.bInitialized = TRUE;
    return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL)
{
    state.bInitialized = FALSE;
}

// The handles are copied now, so AfxInitExtensionModule must have filled state before; later
// changes to state do not reach this object.
CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL system)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(system)
{
    // The module's resources are registered when it is loaded; the search
    // of AfxFindResourceHandle covers every registered module.
}

CDynLinkLibrary::~CDynLinkLibrary() = default;

void AfxEnableControlContainer(void*) {}

HINSTANCE AfxGetResourceHandle() { return ResGetCurrentModule(); }
void AfxSetResourceHandle(HINSTANCE module) { ResSetCurrentModule(module); }
HINSTANCE AfxFindResourceHandle(LPCSTR name, LPCSTR type)
{
    HINSTANCE m = ResFindModule(name, type);
    // When no module has the resource, the current one is returned, so the caller's load is still
    // tried there.
    return m ? m : ResGetCurrentModule();
}
