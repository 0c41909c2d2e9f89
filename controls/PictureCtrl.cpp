#include "controls/PictureCtrl.h"

#include <QByteArray>
#include <QImage>

#include "controls/GifWalker.h"
#include "platform/core/File.h"
#include "platform/ui/gdi/DcFactory.h"

// A loaded picture (the role of the platform's picture object): the decoded
// image, drawn with its fully transparent pixels left out.
class CPictureImage
{
public:
    static CPictureImage* Load(const BYTE* data, UINT length)
    {
        QImage img;
        if (!img.loadFromData(reinterpret_cast<const uchar*>(data), (int)length) || img.isNull())
            return nullptr;
        auto* p = new CPictureImage;
        p->m_image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        p->m_transparent = img.hasAlphaChannel();
        if (p->m_transparent)
        {
            // The key colour stands for the transparent pixels when drawing.
            for (int y = 0; y < p->m_image.height(); y++)
            {
                auto* row = reinterpret_cast<QRgb*>(p->m_image.scanLine(y));
                for (int x = 0; x < p->m_image.width(); x++)
                    row[x] = qAlpha(row[x]) < 128
                                 ? qRgb(kKey & 0xFF, (kKey >> 8) & 0xFF, (kKey >> 16) & 0xFF)
                                 : (row[x] | 0xFF000000u);
            }
        }
        return p;
    }
    // Sizes in HIMETRIC (0.01 mm) at 96 pixels per inch, as pictures report them.
    int HimetricWidth() const { return MulDiv(m_image.width(), 2540, 96); }
    int HimetricHeight() const { return MulDiv(m_image.height(), 2540, 96); }
    void Render(HDC dc, int x, int y, int cx, int cy) const
    {
        HDC src = GdiCreateSurfaceDC(const_cast<QImage*>(&m_image), QPoint(0, 0), QRegion());
        if (m_transparent)
            ::TransparentBlt(dc, x, y, cx, cy, src, 0, 0, m_image.width(), m_image.height(), kKey);
        else
            ::StretchBlt(dc, x, y, cx, cy, src, 0, 0, m_image.width(), m_image.height(), SRCCOPY);
        GdiReleaseSurfaceDC(src);
    }

private:
    static constexpr COLORREF kKey = RGB(1, 254, 3);
    QImage m_image;
    bool m_transparent = false;
};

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
        delete f->picture;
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

BOOL CPictureCtrl::AddPicture(const BYTE* data, UINT length, const Frame& info)
{
    CPictureImage* picture = CPictureImage::Load(data, length);
    if (!picture)
        return FALSE;
    auto* f = new Frame(info);
    f->picture = picture;
    m_frames.push_back(f);
    return TRUE;
}

BOOL CPictureCtrl::LoadPicture(void* data, UINT length)
{
    if (m_hWnd)
        KillTimer(1);
    Discard();
    if (!data || length <= 6)
        return FALSE;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    m_pData = bytes;
    m_nDataLength = (int)length;
    GifLayout layout = GifWalk(bytes, length);
    if (!layout.isGif)
    {
        AddPicture(bytes, length, Frame{});
    }
    else
    {
        m_nKind |= 1;
        m_nTableSize = (int)layout.tableSize;
        m_nParsePos = (int)layout.headerSize;
        if (layout.graphicBlocks == 1)
        {
            Frame info;
            const GifFrameInfo& g = layout.frames[0];
            info.width = g.width;
            info.height = g.height;
            info.left = g.left;
            info.top = g.top;
            info.delay = g.delay;
            info.disposal = g.disposal;
            AddPicture(bytes, length, info);
        }
        else if (layout.graphicBlocks > 1)
        {
            m_nKind |= 0x100;
            for (const GifFrameInfo& g : layout.frames)
            {
                std::vector<BYTE> one = GifFrameFile(bytes, layout, g);
                Frame info;
                info.width = g.width;
                info.height = g.height;
                info.left = g.left;
                info.top = g.top;
                info.delay = g.delay;
                info.disposal = g.disposal;
                AddPicture(one.data(), (UINT)one.size(), info);
            }
        }
    }
    m_pData = nullptr;
    m_nFrameCount = (UINT)m_frames.size();
    if (m_nFrameCount > 1 && m_hWnd)
        SetTimer(1, 50, nullptr);
    return m_nFrameCount > 0;
}

BOOL CPictureCtrl::LoadPicture(UINT resourceId, HINSTANCE module, const char* resourceType)
{
    HRSRC res =
        FindResource(module, MAKEINTRESOURCE(resourceId), resourceType ? resourceType : RT_BITMAP);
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
        std::vector<BYTE> buf(size ? size : 1);
        DWORD read = 0;
        if (ReadFile(file, buf.data(), size, &read, nullptr) && read == size)
            ok = LoadPicture(buf.data(), size);
    }
    CloseHandle(file);
    return ok;
}

void CPictureCtrl::SetBkColor(COLORREF color)
{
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
    if (!m_hDisplayDC || !m_hBackDC || m_frames.empty())
        return;
    RECT rc;
    GetClientRect(&rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    ::BitBlt(m_hDisplayDC, 0, 0, w, h, m_hBackDC, 0, 0, SRCCOPY);
    const Frame* f = m_frames[(size_t)m_nCurrentFrame];
    RECT target = rc;
    if (GetStyle() & SS_CENTERIMAGE)
    {
        int pw = MulDiv(f->picture->HimetricWidth(), GetDeviceCaps(m_hDisplayDC, LOGPIXELSX), 2540);
        int ph =
            MulDiv(f->picture->HimetricHeight(), GetDeviceCaps(m_hDisplayDC, LOGPIXELSY), 2540);
        if (pw < w)
            InflateRect(&target, -(w - pw) / 2, 0);
        if (ph < h)
            InflateRect(&target, 0, -(h - ph) / 2);
    }
    f->picture->Render(m_hDisplayDC, target.left, target.top, target.right - target.left,
                       target.bottom - target.top);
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
    DropMemoryDCs();
}

void CPictureCtrl::OnTimer(UINT_PTR id)
{
    if (id != 1 || m_nFrameCount <= 1)
        return;
    m_nRemaining -= 50;
    if (m_nRemaining > 0)
        return;
    m_nCurrentFrame = (m_nCurrentFrame + 1) % (int)m_nFrameCount;
    m_nRemaining = GifFrameMilliseconds(m_frames[(size_t)m_nCurrentFrame]->delay);
    BuildDisplay();
    Invalidate(FALSE);
}

HBRUSH CPictureCtrl::CtlColor(CDC*, UINT)
{
    return nullptr;
}

void CPictureCtrl::OnClicked() {}
