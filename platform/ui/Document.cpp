// CDocument, CDocTemplate and CSingleDocTemplate, and the application's
// list of document templates.
#include "platform/ui/Document.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/ui/WinApp.h"

namespace
{
// The templates the application registered; they live until the process
// ends, as the application object's do.
std::vector<std::unique_ptr<CDocTemplate>>& Templates()
{
    // Allocated once on first use and never deleted, so no destructor runs over the templates at
    // process exit.
    static auto* list = new std::vector<std::unique_ptr<CDocTemplate>>;
    return *list;
}
} // namespace

void CWinApp::AddDocTemplate(CDocTemplate* tpl)
{
    if (!tpl)
        return;
    auto& list = Templates();
    // The list owns its templates through unique_ptr, so adding the same pointer twice would
    // delete it twice; a repeat is ignored.
    for (auto& t : list)
        if (t.get() == tpl)
            return;
    list.emplace_back(tpl);
}

int AfxGetDocTemplateCount() { return (int)Templates().size(); }

// ---- CDocument -----------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CDocument, CCmdTarget)

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Views can outlive the document, so their back pointers are cleared here.
    for (CView* v : m_views)
        v->m_pDocument = nullptr;
    // This virtual call lets a single-document template forget its current document as well.
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR title) { m_strTitle = title ? title : ""; }

void CDocument::AddView(CView* view)
{
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
        return;
    // A view belongs to one document at a time, so it leaves the old one's list before joining
    // this one.
    if (view->m_pDocument && view->m_pDocument != this)
        view->m_pDocument->RemoveView(view);
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end())
        return;
    m_views.erase(it);
    view->m_pDocument = nullptr;
}

POSITION CDocument::GetFirstViewPosition() const
{
    return m_views.empty() ? nullptr : (POSITION)(uintptr_t)1;
}

// A position is a 1-based index cast to a pointer, which leaves null free to mean the end. With
// two views, position 1 returns the first and sets pos to 2; position 2 returns the second and
// sets pos to null. Removing a view during the walk shifts the later indexes.
CView* CDocument::GetNextView(POSITION& pos) const
{
    size_t i = (size_t)(uintptr_t)pos;
    if (i == 0 || i > m_views.size()) {
        pos = nullptr;
        return nullptr;
    }
    CView* v = m_views[i - 1];
    pos = i < m_views.size() ? (POSITION)(uintptr_t)(i + 1) : nullptr;
    return v;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    std::vector<CView*> views = m_views; // a view may go while it updates
    // Each copied pointer is looked up in the live list before it is used, so a view removed by an
    // earlier update is skipped. Views added meanwhile are not visited.
    for (CView* v : views)
        if (v != sender && std::find(m_views.begin(), m_views.end(), v) != m_views.end())
            v->OnUpdate(sender, hint, hintObject);
}

BOOL CDocument::OnNewDocument()
{
    m_strTitle.Empty();
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE; // the views going must not delete it meanwhile
    // Window handles are gathered first because destroying a frame can change m_views. A frame
    // holding two views is listed twice, and IsWindow skips it the second time.
    std::vector<HWND> frames;
    for (CView* v : m_views)
        if (CFrameWnd* f = v->GetParentFrame())
            frames.push_back(f->m_hWnd);
    for (HWND f : frames)
        if (::IsWindow(f))
            ::DestroyWindow(f);
    m_bAutoDelete = autoDelete;
    // Nothing may touch a member after this delete.
    if (m_bAutoDelete)
        delete this;
}

// ---- CDocTemplate --------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT idResource, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass)
    : m_nIDResource(idResource), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass)
{
}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::RemoveDocument(CDocument* doc)
{
    if (doc && doc->m_pDocTemplate == this)
        doc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    CObject* o = m_pDocClass->CreateObject();
    auto* doc = dynamic_cast<CDocument*>(o);
    // The cast also gives null when CreateObject returned null, and deleting null does nothing.
    if (!doc) {
        delete o;
        return nullptr;
    }
    // The document's destructor relies on this link to reach the template.
    doc->m_pDocTemplate = this;
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd*)
{
    if (!m_pFrameClass)
        return nullptr;
    CObject* o = m_pFrameClass->CreateObject();
    auto* frame = dynamic_cast<CFrameWnd*>(o);
    if (!frame) {
        delete o;
        return nullptr;
    }
    CCreateContext context;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pCurrentDoc = doc;
    // A frame that fails to load has deleted itself (its window's end).
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible)
{
    if (frame)
        frame->InitialUpdateFrame(doc, makeVisible);
}

// ---- CSingleDocTemplate -----------------------------------------------------------------
CSingleDocTemplate::CSingleDocTemplate(UINT idResource, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                       CRuntimeClass* viewClass)
    : CDocTemplate(idResource, docClass, frameClass, viewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    // The document is not deleted here, only unlinked, so its destructor won't call into a
    // destroyed template.
    if (m_pOnlyDoc)
        m_pOnlyDoc->m_pDocTemplate = nullptr;
}

void CSingleDocTemplate::RemoveDocument(CDocument* doc)
{
    CDocTemplate::RemoveDocument(doc);
    if (m_pOnlyDoc == doc)
        m_pOnlyDoc = nullptr;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR, BOOL makeVisible)
{
    // An existing document is reused: a second call makes no new document or frame and only runs
    // OnNewDocument on the current one.
    CDocument* doc = m_pOnlyDoc;
    bool made = false;
    if (!doc) {
        doc = CreateNewDocument();
        if (!doc)
            return nullptr;
        m_pOnlyDoc = doc;
        made = true;
    }
    CFrameWnd* frame = nullptr;
    if (made) {
        frame = CreateNewFrame(doc, nullptr);
        if (!frame) {
            // The destructor calls RemoveDocument, which resets m_pOnlyDoc, so the next call
            // starts afresh.
            delete doc;
            return nullptr;
        }
    }
    if (!doc->OnNewDocument()) {
        if (frame)
            frame->DestroyWindow();
        return nullptr;
    }
    // Runs after OnNewDocument, so the frame's initial update sees a document already set up.
    if (frame)
        InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}
