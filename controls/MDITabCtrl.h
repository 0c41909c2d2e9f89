// CMDITabCtrl: a tab bar for a frame with MDI child windows. One tab per
// child with its title (and, on request, its class's small icon), kept in
// step by Update; choosing a tab activates its child; a close button on the
// selected tab closes it. The bar shows itself only from a least number of
// children on, as a 25-pixel strip at the top (or bottom) of the frame.
#pragma once

#include "controls/FlexTabCtrl.h"
#include "controls/ImageButton.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/gdi/ImageList.h"

class AFX_EXT_CLASS CMDITabCtrl : public CFlexTabCtrl
{
public:
    static constexpr UINT kCloseId = 2;
    static constexpr int kBarHeight = 25;
    static constexpr int kTabHeight = 23;
    static constexpr DWORD kIcons = 0x10;

    CMDITabCtrl();
    ~CMDITabCtrl() override;

    // The least number of children for which the bar shows (4 bits) and
    // whether tabs show the children's icons (only before Create).
    void SetViewStyle(int leastCount, BOOL icons);
    DWORD GetViewStyle() const { return m_viewStyle; }
    BOOL Create(CFrameWnd* frame, UINT style, UINT id);
    // Brings the tabs in line with the MDI client's children.
    void Update();

    HWND GetMDIClient() const { return m_hMDIClient; }
    HWND TabWindow(int index) const;
    CImageList& GetTabImages() { return m_images; }
    CImageButton& GetCloseButton() { return m_close; }

protected:
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    afx_msg void OnSelChange(NMHDR* nm, LRESULT* result);
    afx_msg LRESULT OnSizeParent(WPARAM wp, LPARAM lp);
    DECLARE_MESSAGE_MAP()

private:
    bool Icons() const { return (m_viewStyle & kIcons) != 0; }
    int LeastCount() const { return (int)(m_viewStyle & 0xF); }
    int AddIcon(HWND child);
    void PlaceCloseButton();

    HWND m_hMDIClient = nullptr;
    DWORD m_viewStyle = 1;
    CImageList m_images;
    CImageButton m_close;
};
