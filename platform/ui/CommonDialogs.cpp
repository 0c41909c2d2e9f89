// The colour, font and file dialogs over Qt's.
#include "platform/ui/CommonDialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

#include "platform/ui/UiInternal.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/gdi/DcFactory.h"

using namespace ui;

// WM_QUIT while a Qt dialog is up: it is given up, as if cancelled.
static void CloseActiveQtDialog()
{
    // The cast gives null when no dialog is active, and then nothing happens. After reject the
    // waiting Qt call returns its cancelled result, which the callers turn into FALSE.
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        d->reject();
}

// Returns TRUE with the colour in rgbResult, or FALSE with rgbResult untouched.
BOOL ChooseColor(LPCHOOSECOLOR cc)
{
    if (!cc)
        return FALSE;
    // Qt's widgets may be used only on the UI thread, so the whole call is repeated there and its
    // result handed back.
    if (!IsUiThread())
        return OnUi<BOOL>([&] { return ChooseColor(cc); });
    int answer;
    // A prepared test answer takes the place of the dialog, so no Qt window is opened.
    if (uitest::TakeAnswer(uitest::ShownModal{"ColorDialog", "", "", cc->Flags}, IDCANCEL, &answer))
    {
        COLORREF c;
        if (answer != IDOK)
            return FALSE;
        // Without a prepared colour, OK keeps the one passed in.
        if (uitest::TakeColorAnswer(&c))
            cc->rgbResult = c;
        return TRUE;
    }
    EnsureApp();
    QColor init = (cc->Flags & CC_RGBINIT) ? QColor(GetRValue(cc->rgbResult), GetGValue(cc->rgbResult), GetBValue(cc->rgbResult))
                                          : QColor(Qt::black);
    QColor c;
    {
        // The thread's posted messages and timers go on while it is open.
        ForeignModalPump pump([] { CloseActiveQtDialog(); });
        c = QColorDialog::getColor(init, nullptr);
    }
    // Qt reports a cancelled dialog as an invalid colour.
    if (!c.isValid())
        return FALSE;
    cc->rgbResult = RGB(c.red(), c.green(), c.blue());
    return TRUE;
}

// Takes the same route as ChooseColor, with lpLogFont as both the starting font and the place for
// the result.
BOOL ChooseFont(LPCHOOSEFONT cf)
{
    if (!cf || !cf->lpLogFont)
        return FALSE;
    if (!IsUiThread())
        return OnUi<BOOL>([&] { return ChooseFont(cf); });
    int answer;
    if (uitest::TakeAnswer(uitest::ShownModal{"FontDialog", cf->lpLogFont->lfFaceName, "", cf->Flags}, IDCANCEL, &answer))
    {
        if (answer != IDOK)
            return FALSE;
        LOGFONT chosen;
        COLORREF color;
        if (uitest::TakeFontAnswer(&chosen, &color))
        {
            // Forces an end on the face name before it is used as a string.
            chosen.lfFaceName[LF_FACESIZE - 1] = 0;
            *cf->lpLogFont = chosen;
            cf->rgbColors = color;
        }
        LONG h = cf->lpLogFont->lfHeight;
        // Tenths of a point at 96 dots per inch: a height of -16 gives 16 * 720 / 96 = 120, or 12
        // points. A height of 0 counts as 9 points.
        cf->iPointSize = h ? (int)(std::abs(h) * 720 / 96) : 90;
        return TRUE;
    }
    EnsureApp();
    bool ok = false;
    QFont init;
    if (cf->Flags & CF_INITTOLOGFONTSTRUCT)
    {
        // A temporary GDI font does the conversion to a QFont; it can be deleted at once, as init
        // is a value of its own.
        HFONT f = CreateFontIndirect(cf->lpLogFont);
        init = GdiQFont(f);
        DeleteObject(f);
    }
    QFont f;
    {
        ForeignModalPump pump([] { CloseActiveQtDialog(); });
        f = QFontDialog::getFont(&ok, init, nullptr);
    }
    if (!ok)
        return FALSE;
    LOGFONT& lf = *cf->lpLogFont;
    // Clears the old contents, which also supplies the terminator for the face name copied below.
    memset(&lf, 0, sizeof(lf));
    // pixelSize is -1 for a font set in points, so the size is then converted at 96 dots per inch:
    // 12 points give 16 pixels.
    int px = f.pixelSize() > 0 ? f.pixelSize() : (int)(f.pointSizeF() * 96 / 72 + 0.5);
    // A negative height means the character height, without the internal leading.
    lf.lfHeight = -px;
    lf.lfWeight = f.bold() ? 700 : 400;
    lf.lfItalic = f.italic();
    lf.lfUnderline = f.underline();
    lf.lfStrikeOut = f.strikeOut();
    lf.lfCharSet = 134;
    std::string face = FromQt(f.family());
    strncpy(lf.lfFaceName, face.c_str(), sizeof(lf.lfFaceName) - 1);
    cf->iPointSize = (int)(f.pointSizeF() * 10);
    return TRUE;
}

static QString QtFilter(LPCSTR filter)
{
    // "Text\0*.txt\0All\0*.*\0\0" to "Text (*.txt);;All (*.*)".
    QStringList parts;
    // Walks over pairs of strings up to the empty one that ends the list. A null filter gives an
    // empty result, and a name without a pattern ends the walk.
    for (const char* p = filter; p && *p;)
    {
        const char* name = p;
        p += strlen(p) + 1;
        const char* pattern = p;
        if (!*pattern)
            break;
        p += strlen(p) + 1;
        // Qt separates patterns with spaces: "*.bmp;*.png" becomes "*.bmp *.png".
        QString pat = ToQt(pattern).replace(';', ' ');
        parts << ToQt(name) + " (" + pat + ")";
    }
    return parts.join(";;");
}

// Does the work for both the open and the save dialog. The prepared answer and the Qt dialog each
// yield a path, and from there on the extension, the size check and the results are handled alike.
static BOOL FileDialog(LPOPENFILENAME ofn, bool save)
{
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0)
        return FALSE;
    if (!IsUiThread())
        return OnUi<BOOL>([&] { return FileDialog(ofn, save); });
    std::string path;
    int answer;
    if (uitest::TakeAnswer(uitest::ShownModal{"FileDialog", ofn->lpstrFile, ofn->lpstrTitle ? ofn->lpstrTitle : "", ofn->Flags},
                           IDCANCEL, &answer))
    {
        if (answer != IDOK)
            return FALSE;
        if (!uitest::TakeFileAnswer(&path))
            path = ofn->lpstrFile;
    }
    else
    {
        EnsureApp();
        QString title = ofn->lpstrTitle ? ToQt(ofn->lpstrTitle) : QString();
        QString start = ToQt(ofn->lpstrFile);
        // The initial folder is used only for a name without a slash: "/data" and "a.txt" start at
        // "/data/a.txt".
        if (ofn->lpstrInitialDir && !start.contains('/'))
            start = ToQt(ofn->lpstrInitialDir) + "/" + start;
        QFileDialog::Options opts;
        // Qt asks before overwriting by default, so the question has to be switched off when the
        // flag is missing.
        if (!(ofn->Flags & OFN_OVERWRITEPROMPT))
            opts |= QFileDialog::DontConfirmOverwrite;
        QString chosen;
        {
            ForeignModalPump pump([] { CloseActiveQtDialog(); });
            chosen = save ? QFileDialog::getSaveFileName(nullptr, title, start, QtFilter(ofn->lpstrFilter), nullptr, opts)
                          : QFileDialog::getOpenFileName(nullptr, title, start, QtFilter(ofn->lpstrFilter), nullptr, opts);
        }
        if (chosen.isEmpty())
            return FALSE;
        path = FromQt(chosen);
    }
    // The default extension when the name has none.
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/a.b/readme" has its dot at 2 and its
    // slash at 4, so "txt" is added.
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt && (dot == std::string::npos || (slash != std::string::npos && dot < slash)))
    {
        path += ".";
        path += ofn->lpstrDefExt;
        // Found again, since the extension's start is worked out from it below.
        dot = path.find_last_of('.');
    }
    // The terminator needs room as well. On failure the first two bytes of the buffer receive the
    // size needed, so it no longer holds a file name.
    if (path.size() + 1 > ofn->nMaxFile)
    {
        if (ofn->nMaxFile >= 2)
            *(WORD*)ofn->lpstrFile = (WORD)(path.size() + 1);
        return FALSE;
    }
    memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    ofn->nFileOffset = (WORD)nameAt;
    // Points just after the dot, or at the terminator if there is no extension. In
    // "/a.b/readme.txt" the name starts at 5 and the extension at 12.
    ofn->nFileExtension = (WORD)(dot != std::string::npos && dot >= nameAt ? dot + 1 : path.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle)
    {
        std::string t = path.substr(nameAt);
        // A longer name is cut to leave room for the terminator.
        size_t n = std::min<size_t>(t.size(), ofn->nMaxFileTitle - 1);
        memcpy(ofn->lpstrFileTitle, t.data(), n);
        ofn->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}

BOOL GetSaveFileName(LPOPENFILENAME ofn) { return FileDialog(ofn, true); }
BOOL GetOpenFileName(LPOPENFILENAME ofn) { return FileDialog(ofn, false); }

IMPLEMENT_DYNAMIC(CColorDialog, CDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CColorDialog::CColorDialog(COLORREF init, DWORD flags, CWnd* parent) : CDialog((UINT)0, parent)
{
    m_cc.lStructSize = sizeof(m_cc);
    m_cc.rgbResult = init;
    // Black is 0 and sets no flag, but ChooseColor starts from black without it anyway.
    m_cc.Flags = flags | (init ? CC_RGBINIT : 0);
    m_cc.lpCustColors = m_custom;
}

INT_PTR CColorDialog::DoModal()
{
    m_cc.hwndOwner = CWnd::SafeHwndOf(GetSafeOwner(m_pParentWnd));
    return ChooseColor(&m_cc) ? IDOK : IDCANCEL;
}

CFontDialog::CFontDialog(LPLOGFONT initial, DWORD flags, CDC*, CWnd* parent) : CDialog((UINT)0, parent)
{
    m_cf.lStructSize = sizeof(m_cf);
    m_cf.Flags = flags;
    // Points into this object, so the chosen font ends up in m_lf.
    m_cf.lpLogFont = &m_lf;
    if (initial)
    {
        m_lf = *initial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
}

INT_PTR CFontDialog::DoModal()
{
    m_cf.hwndOwner = CWnd::SafeHwndOf(GetSafeOwner(m_pParentWnd));
    return ChooseFont(&m_cf) ? IDOK : IDCANCEL;
}

CFileDialog::CFileDialog(BOOL open, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter, CWnd* parent)
    : CDialog((UINT)0, parent), m_open(open)
{
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.Flags = flags | OFN_EXPLORER;
    // The same buffer gives the starting name and receives the chosen path.
    m_ofn.lpstrFile = m_file;
    m_ofn.nMaxFile = sizeof(m_file);
    if (fileName)
        strncpy(m_file, fileName, sizeof(m_file) - 1);
    if (defExt)
    {
        // A copy of its own, so the pointer below stays good after the caller's string is gone.
        m_defExt = defExt;
        m_ofn.lpstrDefExt = m_defExt.c_str();
    }
    if (filter)
    {
        // The framework's "Text|*.txt|All|*.*||" form.
        m_filter = filter;
        for (char& c : m_filter)
            if (c == '|')
                c = '\0';
        // Together with the terminator of c_str this gives the double zero that ends the list,
        // even if the filter came without its closing bars. The pointer is taken afterwards,
        // because push_back may move the text.
        m_filter.push_back('\0');
        m_ofn.lpstrFilter = m_filter.c_str();
    }
}

INT_PTR CFileDialog::DoModal()
{
    m_ofn.hwndOwner = CWnd::SafeHwndOf(GetSafeOwner(m_pParentWnd));
    return (m_open ? GetOpenFileName(&m_ofn) : GetSaveFileName(&m_ofn)) ? IDOK : IDCANCEL;
}

// The offset is filled in when the dialog succeeds, so this gives the chosen name only after
// DoModal has returned IDOK.
CString CFileDialog::GetFileName() const { return CString(m_file + m_ofn.nFileOffset); }

CString CFileDialog::GetFileExt() const
{
    size_t n = strlen(m_file);
    // A name without an extension has its offset at the terminator, equal to n, and gives an empty
    // string.
    return m_ofn.nFileExtension < n ? CString(m_file + m_ofn.nFileExtension) : CString();
}

CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    // Only the last extension is dropped: "a.tar.gz" gives "a.tar".
    int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}
