// A static control showing a picture loaded from memory, a resource or a
// file through the layer's picture loader (BMP, JPEG, GIF, PNG, ICO); a GIF
// of several images is split into one picture per frame and played in a loop
// with each frame's own delay.
#pragma once

#include <vector>

#include "platform/ui/Afx.h"

class AFX_EXT_CLASS CPictureCtrl : public CStatic
{
public:
    struct Frame
    {
        IPicture* picture = nullptr; // owned, released with the record
        int width = 0;
        int height = 0;
        int left = 0;
        int top = 0;
        DWORD delay = 0xFFFFFFFF; // hundredths of a second; 0xFFFFFFFF: no control extension
        int disposal = 0;
    };

    CPictureCtrl();
    ~CPictureCtrl() override;

    // TRUE when at least one frame was loaded; the previous picture is
    // discarded first; the control is not repainted.
    BOOL LoadPicture(void* data, UINT length);
    BOOL LoadPicture(UINT resourceId, HINSTANCE module, const char* resourceType);
    BOOL LoadPicture(const char* path);
    UINT GetFrameCount() const { return m_nFrameCount; }
    BOOL IsAnimatedGIF() const { return (m_nKind & 0x101) == 0x101; }
    void SetBkColor(COLORREF color);
    void SetBorderColor(COLORREF color);

    int GetCurrentFrame() const { return m_nCurrentFrame; }
    int GetRemainingTime() const { return m_nRemaining; }

protected:
    void Discard();
    void DropMemoryDCs();
    void BuildDisplay();
    BOOL AddPicture(const BYTE* data, UINT length, const Frame& info, UINT memFlags, BOOL runMode);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlType);
    afx_msg void OnClicked();
    DECLARE_MESSAGE_MAP()

    std::vector<Frame*> m_frames;
    int m_nParsePos = 0;
    int m_nDataLength = 0;
    int m_nTableSize = 0;
    int m_nKind = 0; // bit 0: GIF; bit 8: more than one frame
    const BYTE* m_pData = nullptr;
    UINT m_nFrameCount = 0;
    int m_nCurrentFrame = 0;
    int m_nRemaining = 0;
    HDC m_hBackDC = nullptr;
    HDC m_hDisplayDC = nullptr;
    HBITMAP m_hDisplayBitmap = nullptr;
    HBITMAP m_hBackBitmap = nullptr;
    HGDIOBJ m_hOldDisplay = nullptr;
    HGDIOBJ m_hOldBack = nullptr;
    COLORREF m_crBack = 0xFFFFFFFF;
    COLORREF m_crBorder = 0xFFFFFFFF;
};
