/*
 * Provides a tree's check boxes from a bitmap composed in memory, and keeps each item's value in
 * the tree's own state image index, with no second copy. The image list is made when a window is
 * attached and dropped when it is destroyed. A click on a box and a call from outside both go
 * through SetCheckImage, which stores the item, then its subtree, then recalculates the ancestors
 * from their children.
 */
#include "controls/FlexTreeCtrl.h"

#include <array>

#include "controls/DrawFunctions.h"

BEGIN_MESSAGE_MAP(CFlexTreeCtrl, CTreeCtrl)
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

namespace
{
const int kCell = 15;
const int kCells = 4;
const int kWidth = kCell * kCells;
const int kStride = kWidth * 3; // 180: already a multiple of 4
// 14 bytes of file header and 40 of info header come before the pixels: 54 + 180 * 15 = 2754.
const int kFileSize = 54 + kStride * kCell;
// Serves both as the background of the cells and as the transparent colour given to the image
// list, so the two uses must stay the same.
const COLORREF kMask = RGB(128, 0, 128);

// Low byte first, as the BMP format requires: 0x1234 is stored as 34 12.
void Put16(BYTE* p, unsigned v)
{
    p[0] = (BYTE)v;
    p[1] = (BYTE)(v >> 8);
}

void Put32(BYTE* p, unsigned v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// The colour of pixel (x, y) of cell `cell` (y from the top).
COLORREF CellPixel(int cell, int x, int y)
{
    // State image index 0 means "no image" to a tree, so this cell is only a placeholder and the
    // boxes start at cell 1.
    if (cell == 0)
        return kMask;
    if (x < 1 || x > 13 || y < 1 || y > 13)
        return kMask;
    if (x == 1 || x == 13 || y == 1 || y == 13)
        return RGB(28, 81, 128);
    if (cell >= 2)
    {
        // A tick: down from (4, 7) to (6, 9), then up to (11, 4), two rows thick.
        int ty = x <= 6 ? x + 3 : 15 - x;
        if (x >= 4 && x <= 11 && (y == ty || y == ty + 1))
            return cell == 2 ? RGB(34, 160, 34) : RGB(150, 150, 150);
    }
    return RGB(255, 255, 255);
}

// Header fields not written here keep the zero from the initialiser, among them the compression
// field, where zero means uncompressed.
std::array<BYTE, kFileSize> MakeStateImageFile()
{
    std::array<BYTE, kFileSize> f{};
    BYTE* p = f.data();
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, kFileSize);
    Put32(p + 10, 54);
    Put32(p + 14, 40);
    Put32(p + 18, kWidth);
    Put32(p + 22, kCell);
    Put16(p + 26, 1);
    Put16(p + 28, 24);
    Put32(p + 34, kStride * kCell);
    for (int row = 0; row < kCell; ++row)
    {
        // The top row, 0, lands last in the file, at 54 + 14 * 180 = 2574.
        BYTE* line = p + 54 + (kCell - 1 - row) * kStride; // bottom-up
        for (int x = 0; x < kWidth; ++x)
        {
            COLORREF c = CellPixel(x / kCell, x % kCell, row);
            line[x * 3] = GetBValue(c);
            line[x * 3 + 1] = GetGValue(c);
            line[x * 3 + 2] = GetRValue(c);
        }
    }
    return f;
}
} // namespace

const BYTE* CFlexTreeCtrl::StateImageFile(int* length)
{
    // Built on the first call and kept for the rest of the program, so the returned pointer stays
    // valid and must not be freed.
    static const std::array<BYTE, kFileSize> file = MakeStateImageFile();
    if (length)
        *length = kFileSize;
    return file.data();
}

CFlexTreeCtrl::CFlexTreeCtrl() = default;

CFlexTreeCtrl::~CFlexTreeCtrl()
{
    m_images.DeleteImageList();
}

void CFlexTreeCtrl::PreSubclassWindow()
{
    // A list that already exists is kept. DestroyWindow empties it, which lets a window created
    // later get a new one.
    if (!m_images.GetSafeHandle())
    {
        int length = 0;
        const BYTE* file = StateImageFile(&length);
        // A private copy goes to the bitmap call, so the shared bytes cannot be changed through
        // it.
        std::array<BYTE, kFileSize> copy{};
        std::copy(file, file + length, copy.begin());
        HBITMAP bm = CreateInterBitmap(copy.data(), length);
        if (bm && m_images.Create(kCell, kCell, ILC_COLOR24 | ILC_MASK, kCells, 0))
        {
            ImageList_AddMasked(m_images.GetSafeHandle(), bm, kMask);
            ::SendMessage(m_hWnd, TVM_SETIMAGELIST, TVSIL_STATE, (LPARAM)m_images.GetSafeHandle());
        }
        if (bm)
            DeleteObject(bm);
    }
    CTreeCtrl::PreSubclassWindow();
}

BOOL CFlexTreeCtrl::DestroyWindow()
{
    if (m_images.GetSafeHandle())
        m_images.DeleteImageList();
    return CTreeCtrl::DestroyWindow();
}

int CFlexTreeCtrl::GetCheckImage(HTREEITEM item) const
{
    if (!item)
        return 0;
    // The index sits in bits 12 to 15 and is one above the value: 0x2000 is index 2, hence value
    // 1, checked.
    UINT index = (GetItemState(item, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12;
    return index ? (int)index - 1 : 0;
}

void CFlexTreeCtrl::StoreCheck(HTREEITEM item, int value)
{
    SetItemState(item, INDEXTOSTATEIMAGEMASK(value + 1), TVIS_STATEIMAGEMASK);
}

void CFlexTreeCtrl::SetCheckImage(HTREEITEM item, int value)
{
    if (value < kUnchecked || value > kPartly)
        value = kUnchecked;
    if (!item)
        return;
    // The item is stored before its ancestors are recalculated, because that step reads the value
    // back from the tree.
    StoreCheck(item, value);
    SetChildCheckImage(item, value == kChecked ? kChecked : kUnchecked);
    SetParentCheckImage(item, value);
}

void CFlexTreeCtrl::SetChildCheckImage(HTREEITEM item, int value)
{
    for (HTREEITEM c = GetChildItem(item); c; c = GetNextSiblingItem(c))
    {
        StoreCheck(c, value);
        SetChildCheckImage(c, value);
    }
}

void CFlexTreeCtrl::SetParentCheckImage(HTREEITEM item, int)
{
    // Goes from the nearest parent upward, so each level is already stored when the next one reads
    // it.
    for (HTREEITEM p = GetParentItem(item); p && p != TVI_ROOT; p = GetParentItem(p))
    {
        int bits = 0;
        for (HTREEITEM c = GetChildItem(p); c; c = GetNextSiblingItem(c))
        {
            int v = GetCheckImage(c);
            // Bit 1 records an unchecked child, bit 2 a checked one, and a partly checked child
            // sets both. One checked and one unchecked child give 3, so the parent becomes partly
            // checked.
            bits |= v == kUnchecked ? 1 : v == kChecked ? 2 : 3;
        }
        StoreCheck(p, bits == 3 ? kPartly : bits == 2 ? kChecked : kUnchecked);
    }
}

void CFlexTreeCtrl::OnClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    // The click notification carries no position, so the cursor is read and converted to client
    // coordinates for the hit test.
    POINT pt;
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWnd, &pt);
    UINT flags = 0;
    HTREEITEM item = HitTest(CPoint(pt), &flags);
    if (item && (flags & TVHT_ONITEMSTATEICON))
    {
        // A partly checked box counts as set, so a click on it clears the item and its subtree.
        SetCheckImage(item, GetCheckImage(item) == kUnchecked ? kChecked : kUnchecked);
        *result = 1;
    }
}
