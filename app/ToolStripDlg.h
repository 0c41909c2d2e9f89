// The strip of picture-and-text buttons across the top of the main window.
// Buttons keep the width their text and picture had when they were added
// and sit left to right from 3 pixels in, 3 pixels apart; a click sends the
// button's command to the application's main window.
#pragma once

#include "controls/FlexButton.h"
#include "controls/FlexDialog.h"

class CToolStripButton : public CFlexButton
{
public:
    // The frames shared by every strip button (five 19x19 frames).
    static HIMAGELIST SharedFrames();

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
};

class CToolStripDlg : public CFlexDialog
{
public:
    CToolStripDlg();
    ~CToolStripDlg() override;
    BOOL Create(CWnd* parent);

    int AddButton(UINT command, const char* text, UINT bitmap, COLORREF mask);
    int InsertButton(int index, UINT command, const char* text, UINT bitmap, COLORREF mask);
    int FindButton(UINT command) const;
    void SetButtonText(UINT command, const char* text);
    BOOL RemoveButton(UINT command);
    void RemoveAllButtons();
    BOOL DestroyWindow() override;
    int GetButtonCount() const { return (int)m_arrButtons.GetSize(); }
    CToolStripButton* GetButton(int index) const { return m_arrButtons[index]; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void ArrangeButtons();
    CArray<CToolStripButton*, CToolStripButton*> m_arrButtons;
};
