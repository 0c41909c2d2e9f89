// CFlexTreeCtrl: a tree whose items carry a three-state check box
// (unchecked, checked, partly checked) drawn from its own state images.
// Checking an item checks or unchecks its whole subtree; every ancestor
// then shows whether all, some or none of its children are checked.
#pragma once

#include "platform/ui/Afx.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/gdi/ImageList.h"

class AFX_EXT_CLASS CFlexTreeCtrl : public CTreeCtrl
{
public:
    enum
    {
        kUnchecked = 0,
        kChecked = 1,
        kPartly = 2
    };

    CFlexTreeCtrl();
    ~CFlexTreeCtrl() override;

    void PreSubclassWindow() override;
    BOOL DestroyWindow() override;

    // The item's check value; an item without a state image reads 0.
    int GetCheckImage(HTREEITEM item) const;
    // Sets the value (outside 0..2 counts as 0), gives the subtree 1 for 1
    // and 0 otherwise, and recomputes the ancestors. NULL does nothing.
    void SetCheckImage(HTREEITEM item, int value);
    CImageList& GetStateImages() { return m_images; }

    // The state images as a whole .bmp file: four 15 x 15 cells (empty, box,
    // box with a green tick, box with a grey tick) on the mask colour.
    static const BYTE* StateImageFile(int* length);

protected:
    void SetChildCheckImage(HTREEITEM item, int value);
    void SetParentCheckImage(HTREEITEM item, int unused);

    afx_msg void OnClick(NMHDR* nm, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void StoreCheck(HTREEITEM item, int value);

    CImageList m_images;
};
