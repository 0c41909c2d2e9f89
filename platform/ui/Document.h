// CDocument: the data a frame's views show; it keeps its views and tells
// them of changes (UpdateAllViews). CDocTemplate and CSingleDocTemplate
// make a document with its frame and view from their run-time classes.
#pragma once

#include <vector>

#include "platform/ui/AfxColl.h"
#include "platform/ui/View.h"

class CDocTemplate;

class PLATFORM_API CDocument : public CCmdTarget
{
    DECLARE_DYNCREATE(CDocument)
public:
    CDocument();
    ~CDocument() override;
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCSTR title);
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& pos) const;
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
    virtual BOOL OnNewDocument();
    // Destroys the frames of its views, then (m_bAutoDelete) itself.
    virtual void OnCloseDocument();
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    CString m_strTitle;
    BOOL m_bAutoDelete = TRUE;
    CDocTemplate* m_pDocTemplate = nullptr;

private:
    std::vector<CView*> m_views;
};

class PLATFORM_API CDocTemplate : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocTemplate)
public:
    CDocTemplate(UINT idResource, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
    ~CDocTemplate() override;
    virtual CDocument* CreateNewDocument();
    // A frame of the template's class loaded from its resource id, with a
    // view of the template's class showing `doc`; null when it cannot be
    // made.
    virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
    virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) = 0;
    virtual void RemoveDocument(CDocument* doc);

    UINT m_nIDResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
};

// One document at a time.
class PLATFORM_API CSingleDocTemplate : public CDocTemplate
{
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    CSingleDocTemplate(UINT idResource, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                       CRuntimeClass* viewClass);
    ~CSingleDocTemplate() override;
    CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) override;
    void RemoveDocument(CDocument* doc) override;
    CDocument* m_pOnlyDoc = nullptr;
};

// The application's document templates (CWinApp::AddDocTemplate): kept, and
// deleted, by the application's template list.
PLATFORM_API int AfxGetDocTemplateCount();
