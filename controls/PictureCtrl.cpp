/*
 * Shows a still picture or an animated GIF, holding one OLE picture object per frame. Loading
 * replaces the frames and, for an animation in an existing window, starts a 50 ms timer; OnTimer
 * moves to the next frame and BuildDisplay renders it over the background. Two cached memory
 * contexts, one for the background and one for the finished image, are built by OnPaint and
 * dropped when the size, a colour or the picture changes.
 */
#include "controls/PictureCtrl.h"

#include <cstring>

#include "controls/GifWalker.h"
#include "platform/core/File.h"

namespace
{
// A frame record with the place, size, delay and disposal the walker found.
CPictureCtrl::Frame FrameOf(const GifFrameInfo& g)
{
    CPictureCtrl::Frame info;
    info.width = g.width;
    info.height = g.height;
    info.left = g.left;
    info.top = g.top;
    info.delay = g.delay;
    info.disposal = g.disposal;
    return info;
}
} // namespace

BEGIN_MESSAGE_MAP(CPictureCtrl, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_CTLCOLOR_REFLECT()
ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
END_MESSAGE_MAP()

CPictureCtrl::CPictureCtrl() = default;

CPictureCtrl::~CPictureCtrl()
{
    Discard();
}

// Restores the old bitmap, deletes the context and then the bitmap, because a bitmap still
// selected cannot be deleted. The null handles tell OnPaint to build anew.
void CPictureCtrl::DropMemoryDCs()
{
    if (m_hDisplayDC)
    {
        SelectObject(m_hDisplayDC, m_hOldDisplay);
        DeleteDC(m_hDisplayDC);
        DeleteObject(m_hDisplayBitmap);
    }
    if (m_hBackDC)
    {
        SelectObject(m_hBackDC, m_hOldBack);
        DeleteDC(m_hBackDC);
        DeleteObject(m_hBackBitmap);
    }
    m_hDisplayDC = m_hBackDC = nullptr;
    m_hDisplayBitmap = m_hBackBitmap = nullptr;
    m_hOldDisplay = m_hOldBack = nullptr;
}

void CPictureCtrl::Discard()
{
    for (Frame* f : m_frames)
    {
        // The frame holds the reference that the loader returned.
        if (f->picture)
            f->picture->Release();
        delete f;
    }
    m_frames.clear();
    m_nParsePos = m_nDataLength = m_nTableSize = m_nKind = 0;
    m_pData = nullptr;
    m_nFrameCount = 0;
    m_nCurrentFrame = 0;
    m_nRemaining = 0;
    DropMemoryDCs();
}

BOOL CPictureCtrl::AddPicture(const BYTE* data, UINT length, const Frame& info, UINT memFlags,
                              BOOL runMode)
{
    // The bytes go into global memory under a stream that frees it when
    // released; the picture loader reads them from there.
    HGLOBAL mem = GlobalAlloc(memFlags, length);
    void* p = mem ? GlobalLock(mem) : nullptr;
    if (!p)
    {
        if (mem)
            GlobalFree(mem);
        return FALSE;
    }
    std::memcpy(p, data, length);
    GlobalUnlock(mem);
    IStream* stream = nullptr;
    // From here the stream owns the memory, so releasing the stream frees it; until then each
    // failure path frees it by hand.
    if (FAILED(CreateStreamOnHGlobal(mem, TRUE, &stream)))
    {
        GlobalFree(mem);
        return FALSE;
    }
    IPicture* picture = nullptr;
    HRESULT hr = OleLoadPicture(stream, (LONG)length, runMode, IID_IPicture, (void**)&picture);
    stream->Release();
    if (FAILED(hr) || !picture)
        return FALSE;
    auto* f = new Frame(info);
    f->picture = picture;
    m_frames.push_back(f);
    return TRUE;
}

BOOL CPictureCtrl::LoadPicture(void* data, UINT length)
{
    // The previous animation stops before its frames are discarded.
    if (m_hWnd)
        KillTimer(1);
    Discard();
    // The old picture is already gone at this point, so input this short leaves the control empty.
    if (!data || length <= 6)
        return FALSE;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    m_pData = bytes;
    m_nDataLength = (int)length;
    GifLayout layout = GifWalk(bytes, length);
    if (!layout.isGif)
    {
        AddPicture(bytes, length, Frame{}, GMEM_MOVEABLE, FALSE);
    }
    else
    {
        m_nKind |= 1;
        m_nTableSize = (int)layout.tableSize;
        m_nParsePos = (int)layout.headerSize;
        if (layout.graphicBlocks == 1)
        {
            // A single frame needs no splitting, so the file goes to the loader whole.
            AddPicture(bytes, length, FrameOf(layout.frames[0]), GMEM_MOVEABLE, TRUE);
        }
        else if (layout.graphicBlocks > 1)
        {
            // Together with the GIF bit set above, an animation has kind 0x101.
            m_nKind |= 0x100;
            for (const GifFrameInfo& g : layout.frames)
            {
                // The picture loader yields one image per file, so each frame is wrapped as a
                // small file of its own. A frame that fails to load is skipped and the others
                // still play.
                std::vector<BYTE> one = GifFrameFile(bytes, layout, g);
                AddPicture(one.data(), (UINT)one.size(), FrameOf(g), GMEM_FIXED, TRUE);
            }
        }
    }
    // The bytes are borrowed only during the call. The frames were loaded from copies, so the
    // caller may free its buffer, as the overload taking a path does.
    m_pData = nullptr;
    m_nFrameCount = (UINT)m_frames.size();
    // The interval must match the 50 that OnTimer subtracts per tick.
    if (m_nFrameCount > 1 && m_hWnd)
        SetTimer(1, 50, nullptr);
    return m_nFrameCount > 0;
}

BOOL CPictureCtrl::LoadPicture(UINT resourceId, HINSTANCE module, const char* resourceType)
{
    // RT_BITMAP is a number in pointer form and not text, so it is compared as a pointer.
    if (!resourceType || resourceType == RT_BITMAP)
    {
        // A bitmap resource is a DIB without its file header, which no
        // picture loader takes as it stands: the layer's resource loader
        // puts the header back.
        IPicture* picture = nullptr;
        if (FAILED(OleLoadPictureResource(module, MAKEINTRESOURCE(resourceId), RT_BITMAP,
                                          IID_IPicture, (void**)&picture)))
            return FALSE;
        if (m_hWnd)
            KillTimer(1);
        // Reached only after the new picture has loaded, so a failed bitmap load keeps the old
        // one.
        Discard();
        auto* f = new Frame;
        f->picture = picture;
        m_frames.push_back(f);
        m_nFrameCount = 1;
        return TRUE;
    }
    HRSRC res = FindResource(module, MAKEINTRESOURCE(resourceId), resourceType);
    if (!res)
        return FALSE;
    HGLOBAL g = LoadResource(module, res);
    void* p = g ? LockResource(g) : nullptr;
    if (!p)
        return FALSE;
    return LoadPicture(p, SizeofResource(module, res));
}

BOOL CPictureCtrl::LoadPicture(const char* path)
{
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD size = GetFileSize(file, nullptr);
    BOOL ok = FALSE;
    if (size != 0xFFFFFFFF)
    {
        // An empty file still gets a one-byte buffer; it reads successfully, and the length check
        // in LoadPicture then rejects it.
        std::vector<BYTE> buf(size ? size : 1);
        DWORD read = 0;
        // A short read counts as failure and leaves the current picture in place.
        if (ReadFile(file, buf.data(), size, &read, nullptr) && read == size)
            ok = LoadPicture(buf.data(), size);
    }
    CloseHandle(file);
    return ok;
}

void CPictureCtrl::SetBkColor(COLORREF color)
{
    // 0xFFFFFFFF stands for no colour. The change shows at the next paint, as nothing is
    // invalidated here.
    m_crBack = color;
    DropMemoryDCs();
}

void CPictureCtrl::SetBorderColor(COLORREF color)
{
    m_crBorder = color;
    DropMemoryDCs();
}

void CPictureCtrl::BuildDisplay()
{
    // OnTimer can call this before the first paint or after a resize, when the contexts do not
    // exist; the next OnPaint then builds the image.
    if (!m_hDisplayDC || !m_hBackDC || m_frames.empty())
        return;
    RECT rc;
    GetClientRect(&rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    ::BitBlt(m_hDisplayDC, 0, 0, w, h, m_hBackDC, 0, 0, SRCCOPY);
    IPicture* picture = m_frames[(size_t)m_nCurrentFrame]->picture;
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    picture->get_Width(&hmWidth);
    picture->get_Height(&hmHeight);
    // By default the picture is stretched over the whole client area.
    RECT target = rc;
    if (GetStyle() & SS_CENTERIMAGE)
    {
        // HIMETRIC counts 2540 units to the inch, so 2540 at 96 dpi is 96 pixels. A picture 100
        // wide in a client area of 200 is inset by 50 on both sides; a larger one is squeezed to
        // the client width.
        int pw = MulDiv(hmWidth, GetDeviceCaps(m_hDisplayDC, LOGPIXELSX), HIMETRIC_PER_INCH);
        int ph = MulDiv(hmHeight, GetDeviceCaps(m_hDisplayDC, LOGPIXELSY), HIMETRIC_PER_INCH);
        if (pw < w)
            InflateRect(&target, -(w - pw) / 2, 0);
        if (ph < h)
            InflateRect(&target, 0, -(h - ph) / 2);
    }
    // HIMETRIC pictures are stored bottom-up: the source starts at the
    // bottom-left corner with a negative height.
    picture->Render(m_hDisplayDC, target.left, target.top, target.right - target.left,
                    target.bottom - target.top, 0, hmHeight, hmWidth, -hmHeight, nullptr);
}

void CPictureCtrl::OnPaint()
{
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    HDC paint = dc.GetSafeHdc();
    if (!m_hBackDC)
    {
        m_hBackDC = CreateCompatibleDC(paint);
        m_hBackBitmap = CreateCompatibleBitmap(paint, w, h);
        m_hOldBack = SelectObject(m_hBackDC, m_hBackBitmap);
        // Without a colour, whatever the window already shows becomes the background, which
        // depends on OnEraseBkgnd leaving those pixels alone.
        if (m_crBack != 0xFFFFFFFF)
        {
            HBRUSH b = CreateSolidBrush(m_crBack);
            FillRect(m_hBackDC, &rc, b);
            DeleteObject(b);
        }
        else
        {
            ::BitBlt(m_hBackDC, 0, 0, w, h, paint, 0, 0, SRCCOPY);
        }
        if (m_crBorder != 0xFFFFFFFF)
        {
            HPEN pen = CreatePen(PS_SOLID, 1, m_crBorder);
            HGDIOBJ old = SelectObject(m_hBackDC, pen);
            MoveToEx(m_hBackDC, 0, h - 1, nullptr);
            // LineTo leaves out its end point, so ending at w still draws pixel w - 1. The border
            // is just this bottom line.
            LineTo(m_hBackDC, w, h - 1);
            SelectObject(m_hBackDC, old);
            DeleteObject(pen);
        }
    }
    if (m_hBackDC && !m_frames.empty() && !m_hDisplayDC)
    {
        m_hDisplayDC = CreateCompatibleDC(paint);
        m_hDisplayBitmap = CreateCompatibleBitmap(paint, w, h);
        m_hOldDisplay = SelectObject(m_hDisplayDC, m_hDisplayBitmap);
        BuildDisplay();
    }
    if (m_hDisplayDC)
        ::BitBlt(paint, 0, 0, w, h, m_hDisplayDC, 0, 0, SRCCOPY);
}

BOOL CPictureCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CPictureCtrl::OnSize(UINT type, int cx, int cy)
{
    CStatic::OnSize(type, cx, cy);
    // Both bitmaps have the old client size and must be rebuilt.
    DropMemoryDCs();
}

void CPictureCtrl::OnTimer(UINT_PTR id)
{
    if (id != 1 || m_nFrameCount <= 1)
        return;
    // Delays are effectively rounded up to a multiple of 50: 120 ms counts down 70, 20, -30 and
    // changes at the third tick. The overshoot is not carried over to the next frame.
    m_nRemaining -= 50;
    if (m_nRemaining > 0)
        return;
    // Wraps to the first frame, so the animation repeats for as long as the timer runs.
    m_nCurrentFrame = (m_nCurrentFrame + 1) % (int)m_nFrameCount;
    m_nRemaining = GifFrameMilliseconds(m_frames[(size_t)m_nCurrentFrame]->delay);
    BuildDisplay();
    Invalidate(FALSE);
}

HBRUSH CPictureCtrl::CtlColor(CDC*, UINT)
{
    // Null leaves the choice of brush to the parent.
    return nullptr;
}

void CPictureCtrl::OnClicked() {}
