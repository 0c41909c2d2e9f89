/*
 * Keeps a page id and creates the dialog from one shared template.
 */
#include "app/EmptyPage.h"

#include "app/AppResource.h"

CEmptyPage::CEmptyPage(int pageId) : CFlexDialog(IDD_EMPTYPAGE, nullptr), m_nPageId(pageId) {}

BOOL CEmptyPage::Create(CWnd* parent)
{
    return CFlexDialog::Create(IDD_EMPTYPAGE, parent);
}
