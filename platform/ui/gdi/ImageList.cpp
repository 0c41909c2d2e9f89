// Image lists: equal-sized pictures with alpha (the mask applied), drawn
// transparently or over the list's background colour.
#include <QPainter>

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/GdiInternal.h"

// Keeps lists of equal-sized pictures behind handles that are checked against a global set, and
// wraps those handles in CImageList objects. Bitmaps are copied, cut into cells and made
// transparent when they are added, so drawing works from the stored alpha and needs no separate
// mask. The functions taking a handle look it up through L() and return a failure value if it is
// not registered. CImageList forwards to these functions and adds ownership: an attached object
// destroys its list, while a temporary one from FromHandle does not. The handle set and the
// wrapper maps each have their own mutex.
struct _IMAGELIST
{
    // Create and SetIconSize refuse values below 1, and each stored picture has exactly this size.
    int cx = 0, cy = 0;
    // Only the ILC_MASK bit is tested: it decides whether Add and Replace apply a mask and whether
    // DrawEx may leave the background showing.
    UINT flags = 0;
    int grow = 4;
    // CLR_NONE means no background colour; DrawEx uses this value when its caller passes
    // CLR_DEFAULT.
    COLORREF bk = CLR_NONE;
    std::vector<QImage> images;  // ARGB32_Premultiplied, cx x cy
};

namespace
{
std::mutex g_lock;
// Callers must hold g_lock while they use the returned set.
std::set<HIMAGELIST>& Lists()
{
    // Allocated once and never deleted, so a CImageList with static lifetime can still destroy its
    // list during program exit.
    static auto* s = new std::set<HIMAGELIST>;
    return *s;
}
// Looks the pointer up by value without dereferencing it, so null or an already destroyed handle
// yields nullptr.
_IMAGELIST* L(HIMAGELIST il)
{
    std::lock_guard<std::mutex> g(g_lock);
    return Lists().count(il) ? il : nullptr;
}

// Returns a deep copy, so clearing pixels in the strip cannot alter the caller's bitmap. A null
// image is passed on for AddStrip to reject.
QImage BitmapPicture(HBITMAP bm)
{
    QImage img = GdiBitmapImage(bm);
    return img.isNull() ? img : img.copy();
}

// Cuts a strip bitmap into cx-wide images.
int AddStrip(_IMAGELIST* il, QImage strip, const QImage& mask, bool useMask)
{
    if (strip.isNull() || il->cx <= 0)
        return -1;
    // Whole cells only: a strip 40 wide with cx 16 gives 2 pictures and drops the last 8 columns.
    // A strip narrower than cx still gives one, which copy() pads with transparent pixels.
    int n = std::max(1, strip.width() / il->cx);
    int first = (int)il->images.size();
    for (int i = 0; i < n; ++i) {
        QImage img = strip.copy(i * il->cx, 0, il->cx, il->cy);
        if (useMask && !mask.isNull())
            for (int y = 0; y < il->cy; ++y)
                for (int x = 0; x < il->cx; ++x) {
                    // The mask is laid out like the strip, so the column is counted from the
                    // strip's left edge: x 3 of picture 2 with cx 16 is mask column 35.
                    int mx = i * il->cx + x;
                    if (mx < mask.width() && y < mask.height() && (mask.pixel(mx, y) & 0xFFFFFF))
                        img.setPixel(x, y, 0);
                }
        il->images.push_back(img);
    }
    return first;
}
} // namespace

// The initial count is ignored: a new list holds no pictures. The caller owns the handle until
// ImageList_Destroy.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int grow)
{
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto* il = new _IMAGELIST;
    il->cx = cx, il->cy = cy, il->flags = flags, il->grow = grow;
    std::lock_guard<std::mutex> g(g_lock);
    Lists().insert(il);
    return il;
}

BOOL ImageList_Destroy(HIMAGELIST il)
{
    // One lock spans the lookup and the removal, so of two calls with the same handle only one
    // gets to delete.
    std::lock_guard<std::mutex> g(g_lock);
    if (!Lists().erase(il))
        return FALSE;
    delete il;
    return TRUE;
}

int ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask)
{
    _IMAGELIST* il = L(h);
    if (!il)
        return -1;
    return AddStrip(il, BitmapPicture(image), BitmapPicture(mask), (il->flags & ILC_MASK) && mask);
}

int ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF maskColor)
{
    _IMAGELIST* il = L(h);
    if (!il)
        return -1;
    QImage strip = BitmapPicture(image);
    if (strip.isNull())
        return -1;
    // The alpha byte is left out of the comparison, so a pixel matches on colour alone.
    QRgb key = gdi::ToRgb(maskColor) & 0xFFFFFF;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            if ((strip.pixel(x, y) & 0xFFFFFF) == key)
                strip.setPixel(x, y, 0);
    // The transparency is already in the strip, so no mask is passed and the list's ILC_MASK flag
    // plays no part here.
    return AddStrip(il, strip, QImage(), false);
}

// A negative index appends, and an index past the end fails. Returns the index written, or -1.
int ImageList_ReplaceIcon(HIMAGELIST h, int i, HICON icon)
{
    _IMAGELIST* il = L(h);
    QImage pic;
    if (!il || !GdiIconImage(icon, &pic, nullptr, nullptr))
        return -1;
    // Scaling ignores the aspect ratio because each picture has to be exactly cx by cy.
    if (pic.width() != il->cx || pic.height() != il->cy)
        pic = pic.scaled(il->cx, il->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (i < 0) {
        il->images.push_back(pic);
        return (int)il->images.size() - 1;
    }
    if (i >= (int)il->images.size())
        return -1;
    il->images[(size_t)i] = pic;
    return i;
}

int ImageList_AddIcon(HIMAGELIST il, HICON icon) { return ImageList_ReplaceIcon(il, -1, icon); }

BOOL ImageList_Replace(HIMAGELIST h, int i, HBITMAP image, HBITMAP mask)
{
    _IMAGELIST* il = L(h);
    if (!il || i < 0 || i >= (int)il->images.size())
        return FALSE;
    // A scratch list with the same size and flags lets AddStrip do the cutting and masking. The
    // real list changes only once that succeeds, and only the first cell of a wide bitmap is used.
    _IMAGELIST tmp = *il;
    tmp.images.clear();
    if (AddStrip(&tmp, BitmapPicture(image), BitmapPicture(mask), (il->flags & ILC_MASK) && mask) < 0)
        return FALSE;
    il->images[(size_t)i] = tmp.images[0];
    return TRUE;
}

// Index -1 empties the list. Removing one picture moves the later ones down, so their indices drop
// by one.
BOOL ImageList_Remove(HIMAGELIST h, int i)
{
    _IMAGELIST* il = L(h);
    if (!il)
        return FALSE;
    if (i == -1) {
        il->images.clear();
        return TRUE;
    }
    if (i < 0 || i >= (int)il->images.size())
        return FALSE;
    il->images.erase(il->images.begin() + i);
    return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST h, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style)
{
    _IMAGELIST* il = L(h);
    if (!il || i < 0 || i >= (int)il->images.size())
        return FALSE;
    gdi::Target t = gdi::Begin(dc);
    if (!t.dc)
        return FALSE;
    QImage pic = il->images[(size_t)i];
    // Zero or negative means full size, and larger values are capped: with cx 16, dx 0 gives 16,
    // 10 gives 10 and 40 gives 16. A smaller size crops from the top left and does not scale.
    int w = dx > 0 ? std::min(dx, il->cx) : il->cx, hh = dy > 0 ? std::min(dy, il->cy) : il->cy;
    if (w != il->cx || hh != il->cy)
        pic = pic.copy(0, 0, w, hh);
    bool masked = il->flags & ILC_MASK;
    if (style & ILD_MASK) {
        QImage m(pic.size(), QImage::Format_ARGB32_Premultiplied);
        // Draws the mask in the polarity AddStrip reads: white where the picture is mostly
        // transparent, black where it is opaque.
        for (int yy = 0; yy < pic.height(); ++yy)
            for (int xx = 0; xx < pic.width(); ++xx)
                m.setPixel(xx, yy, qAlpha(pic.pixel(xx, yy)) < 128 ? 0xFFFFFFFFu : 0xFF000000u);
        pic = m;
    } else {
        COLORREF back = bk == CLR_DEFAULT ? il->bk : bk;
        // Without ILD_TRANSPARENT a masked image sits on the background
        // colour; an unmasked list always draws its whole rectangle.
        bool fillBack = !masked || (!(style & ILD_TRANSPARENT) && back != CLR_NONE);
        if (fillBack) {
            QImage under(pic.size(), QImage::Format_ARGB32_Premultiplied);
            // Only an unmasked list gets here with CLR_NONE, and it is then filled with black.
            under.fill(back == CLR_NONE ? 0xFF000000u : gdi::ToRgb(back));
            QPainter p(&under);
            p.drawImage(0, 0, pic);
            p.end();
            pic = under;
        }
        if (style & (ILD_BLEND25 | ILD_BLEND50)) {
            // Without an explicit colour the blend goes towards the system highlight colour.
            COLORREF c = fg == CLR_DEFAULT || fg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : fg;
            // ILD_BLEND50 wins if both bits are set. At 25 percent, a channel of 200 blended with
            // 100 gives (200*75 + 100*25) / 100 = 175.
            int pct = (style & ILD_BLEND50) ? 50 : 25;
            for (int yy = 0; yy < pic.height(); ++yy)
                for (int xx = 0; xx < pic.width(); ++xx) {
                    QRgb p = pic.pixel(xx, yy);
                    // Fully transparent pixels are skipped and the others keep their alpha, so the
                    // tint follows the picture's shape.
                    if (!qAlpha(p))
                        continue;
                    auto mix = [&](int a, int b) { return (a * (100 - pct) + b * pct) / 100; };
                    pic.setPixel(xx, yy, qRgba(mix(qRed(p), GetRValue(c)), mix(qGreen(p), GetGValue(c)),
                                               mix(qBlue(p), GetBValue(c)), qAlpha(p)));
                }
        }
    }
    gdi::Composite(t, pic, t.Map(x, y));
    gdi::End(t);
    return TRUE;
}

// Zero sizes select the full picture, and CLR_DEFAULT selects the list's own background and the
// highlight colour.
BOOL ImageList_Draw(HIMAGELIST il, int i, HDC dc, int x, int y, UINT style)
{
    return ImageList_DrawEx(il, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy)
{
    _IMAGELIST* il = L(h);
    if (!il || !cx || !cy)
        return FALSE;
    *cx = il->cx, *cy = il->cy;
    return TRUE;
}

// The pictures are dropped even if the new size equals the old one; callers have to add them
// again.
BOOL ImageList_SetIconSize(HIMAGELIST h, int cx, int cy)
{
    _IMAGELIST* il = L(h);
    if (!il || cx <= 0 || cy <= 0)
        return FALSE;
    il->cx = cx, il->cy = cy;
    il->images.clear();  // as on the original: resizing empties the list
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST h)
{
    _IMAGELIST* il = L(h);
    return il ? (int)il->images.size() : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST h, UINT count)
{
    _IMAGELIST* il = L(h);
    if (!il)
        return FALSE;
    QImage blank(il->cx, il->cy, QImage::Format_ARGB32_Premultiplied);
    blank.fill(0);
    // Shrinking drops pictures from the end; growing appends fully transparent ones.
    il->images.resize(count, blank);
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST h, COLORREF bk)
{
    _IMAGELIST* il = L(h);
    if (!il)
        return CLR_NONE;
    // After the swap bk holds the previous colour, which is the return value. CLR_NONE can
    // therefore mean either no earlier colour or an unknown handle.
    std::swap(il->bk, bk);
    return bk;
}

COLORREF ImageList_GetBkColor(HIMAGELIST h)
{
    _IMAGELIST* il = L(h);
    return il ? il->bk : CLR_NONE;
}

HICON ImageList_GetIcon(HIMAGELIST h, int i, UINT)
{
    _IMAGELIST* il = L(h);
    if (!il || i < 0 || i >= (int)il->images.size())
        return nullptr;
    // The hot spot is placed at the centre of the picture.
    return GdiCreateIconFromImage(il->images[(size_t)i], QPoint(il->cx / 2, il->cy / 2), true);
}

BOOL ImageList_GetImageInfo(HIMAGELIST h, int i, IMAGEINFO* info)
{
    _IMAGELIST* il = L(h);
    if (!il || !info || i < 0 || i >= (int)il->images.size())
        return FALSE;
    *info = IMAGEINFO{};
    // Fresh bitmaps of the one image: the caller owns them.
    info->hbmImage = CreateBitmap(il->cx, il->cy, 1, 32, nullptr);
    if (auto* b = gdi::Get<gdi::Bitmap>(info->hbmImage, gdi::kBitmap))
        b->img = il->images[(size_t)i].copy();
    // The rectangle starts at 0,0 because the bitmap holds just this picture, not a strip. The
    // mask handle stays null from the reset above.
    info->rcImage = RECT{0, 0, il->cx, il->cy};
    return TRUE;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST h)
{
    _IMAGELIST* il = L(h);
    if (!il)
        return nullptr;
    // Copies size, flags, background and pictures into an independent list, which the caller must
    // destroy separately.
    auto* copy = new _IMAGELIST(*il);
    std::lock_guard<std::mutex> g(g_lock);
    Lists().insert(copy);
    return copy;
}

// ---- CImageList -----------------------------------------------------------------
#include "platform/core/Sync.h"
#include "platform/ui/gdi/ImageList.h"
#include "platform/ui/res/Resources.h"

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    // If creation fails, Attach gets null and returns FALSE, and the object keeps the list it had.
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Create(LPCSTR name, int cx, int grow, COLORREF crMask)
{
    HINSTANCE module = ResFindModule(name, RT_BITMAP);
    HBITMAP bm = module ? ::LoadBitmap(module, name) : nullptr;
    if (!bm)
        return FALSE;
    BITMAP info{};
    ::GetObject(bm, sizeof info, &info);
    // The bitmap's height becomes the picture height: a 64x16 bitmap with cx 16 gives four 16x16
    // pictures. The list is masked only when a transparent colour is given.
    BOOL ok = Create(cx, info.bmHeight, crMask == CLR_NONE ? ILC_COLOR32 : (ILC_COLOR32 | ILC_MASK), 0, grow);
    if (ok)
        ok = (crMask == CLR_NONE ? ImageList_Add(m_hImageList, bm, nullptr)
                                 : ImageList_AddMasked(m_hImageList, bm, crMask)) >= 0;
    ::DeleteObject(bm);
    return ok;
}

BOOL CImageList::Create(UINT id, int cx, int grow, COLORREF crMask)
{
    return Create(MAKEINTRESOURCE(id), cx, grow, crMask);
}

namespace
{
// The framework objects of image list handles: the permanent one attached
// to a handle, and temporary ones made by FromHandle, each of the thread
// that made it (freed in that thread's idle time or when it ends).
struct ImageListMaps
{
    std::mutex lock;
    std::map<HIMAGELIST, CImageList*> permanent;
    // Keyed by thread as well as handle, so two threads asking for the same list get different
    // objects.
    std::map<std::pair<HIMAGELIST, DWORD>, CImageList*> temporary;
    static ImageListMaps& Get()
    {
        static auto* m = new ImageListMaps;
        return *m;
    }
};

// Its destructor runs when the thread ends and frees the wrappers FromHandle made there; a thread
// that made none skips the map.
struct ThreadImageLists
{
    bool made = false;
    ~ThreadImageLists()
    {
        if (made)
            CImageList::DeleteTempMap();
    }
};
thread_local ThreadImageLists t_imageLists;
} // namespace

CImageList* CImageList::FromHandle(HIMAGELIST il)
{
    if (!il)
        return nullptr;
    ImageListMaps& m = ImageListMaps::Get();
    std::lock_guard<std::mutex> g(m.lock);
    // An attached object takes precedence; otherwise repeated calls on one thread return the same
    // temporary until DeleteTempMap.
    if (auto it = m.permanent.find(il); it != m.permanent.end())
        return it->second;
    auto key = std::make_pair(il, ::GetCurrentThreadId());
    if (auto it = m.temporary.find(key); it != m.temporary.end())
        return it->second;
    auto* w = new CImageList;
    w->m_hImageList = il; // not attached: the wrapper never owns the list
    m.temporary[key] = w;
    t_imageLists.made = true;
    return w;
}

CImageList* CImageList::FromHandlePermanent(HIMAGELIST il)
{
    ImageListMaps& m = ImageListMaps::Get();
    std::lock_guard<std::mutex> g(m.lock);
    auto it = m.permanent.find(il);
    return it == m.permanent.end() ? nullptr : it->second;
}

namespace ui
{
int ThreadTempImageLists();
}

int ui::ThreadTempImageLists()
{
    DWORD self = ::GetCurrentThreadId();
    ImageListMaps& m = ImageListMaps::Get();
    std::lock_guard<std::mutex> g(m.lock);
    int n = 0;
    for (const auto& e : m.temporary)
        n += e.first.second == self;
    return n;
}

// Works in two steps: the thread's entries leave the map under the lock, and the objects are
// deleted after it is released.
void CImageList::DeleteTempMap()
{
    DWORD self = ::GetCurrentThreadId();
    std::vector<CImageList*> temps;
    {
        ImageListMaps& m = ImageListMaps::Get();
        std::lock_guard<std::mutex> g(m.lock);
        for (auto it = m.temporary.begin(); it != m.temporary.end();)
        {
            if (it->first.second == self)
            {
                temps.push_back(it->second);
                it = m.temporary.erase(it);
            }
            else
                ++it;
        }
    }
    for (CImageList* w : temps)
    {
        // With a null handle the destructor's DeleteImageList returns at once, so it neither
        // destroys the list nor calls Detach.
        w->m_hImageList = nullptr; // the list stays
        delete w;
    }
}

// Takes ownership: from here on the destructor or DeleteImageList destroys the list. Null is
// refused and leaves the object unchanged.
BOOL CImageList::Attach(HIMAGELIST il)
{
    if (!il)
        return FALSE;
    // Must come before the lock below, since it reaches Detach, which locks the same non-recursive
    // mutex.
    DeleteImageList();
    m_hImageList = il;
    ImageListMaps& m = ImageListMaps::Get();
    std::lock_guard<std::mutex> g(m.lock);
    m.permanent[il] = this;
    return TRUE;
}

// Hands the list back to the caller without destroying it; returns null if the object held none.
HIMAGELIST CImageList::Detach()
{
    HIMAGELIST il = m_hImageList;
    if (il)
    {
        ImageListMaps& m = ImageListMaps::Get();
        std::lock_guard<std::mutex> g(m.lock);
        // The entry may belong to another object attached to the same handle later, so it is
        // erased only if it is this one.
        if (auto it = m.permanent.find(il); it != m.permanent.end() && it->second == this)
            m.permanent.erase(it);
    }
    m_hImageList = nullptr;
    return il;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    // Detach runs first, so the map entry is gone before the handle is freed and
    // FromHandlePermanent cannot find this object under a dead handle.
    return ImageList_Destroy(Detach());
}

int CImageList::Add(CBitmap* image, CBitmap* mask)
{
    // A null image makes the call fail with -1, while a null mask just means that no mask is
    // applied.
    return ImageList_Add(m_hImageList, image ? (HBITMAP)image->m_hObject : nullptr,
                         mask ? (HBITMAP)mask->m_hObject : nullptr);
}

int CImageList::Add(CBitmap* image, COLORREF crMask)
{
    return ImageList_AddMasked(m_hImageList, image ? (HBITMAP)image->m_hObject : nullptr, crMask);
}

BOOL CImageList::Replace(int i, CBitmap* image, CBitmap* mask)
{
    return ImageList_Replace(m_hImageList, i, image ? (HBITMAP)image->m_hObject : nullptr,
                             mask ? (HBITMAP)mask->m_hObject : nullptr);
}
