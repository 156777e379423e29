/*
 * Shows pages of controls in a tabbed dialog and makes each page's window only when its tab is
 * first activated. A change of tab by the user and a call of SetActivePage both end in
 * OnTabChanged, which looks the page up, makes its window inside the tab's host widget if it has
 * none, then calls OnSetActive. The page list and the tabs run in step, so one index serves both.
 * While AddPage and RemovePage change the two, m_bChangingTabs keeps OnTabChanged from acting on
 * the tab widget's signal.
 */
#include "platform/ui/PropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CPropertyPage::CPropertyPage(QString caption) : m_strCaption(std::move(caption)) {}

CPropertyPage::~CPropertyPage()
{
    DestroyPageWindow();
}

void CPropertyPage::CreatePageWindow(QWidget* host)
{
    auto* pWnd = new QWidget(host);
    host->layout()->addWidget(pWnd);
    // Set before the two virtual calls, so that GetSafeHwnd already answers with the window inside
    // them.
    m_pWnd = pWnd;
    CreateControls(pWnd);
    OnInitDialog();
}

void CPropertyPage::DestroyPageWindow()
{
    // The host may have deleted the window already as its child; the QPointer is then null and the
    // delete does nothing.
    delete m_pWnd.data();
    m_pWnd = nullptr;
}

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_pTabs = new QTabWidget(this);
    layout->addWidget(m_pTabs);
    m_pButtons = new QDialogButtonBox(this);
    m_pCancel = m_pButtons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(m_pButtons);
    connect(m_pTabs, &QTabWidget::currentChanged, this, &CPropertySheet::OnTabChanged);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CPropertySheet::~CPropertySheet()
{
    // The pages outlive the sheet's widgets only as objects.
    for (CPropertyPage* page : m_pages)
    {
        page->DestroyPageWindow();
        page->m_pSheet = nullptr;
    }
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    if (!pPage || GetPageIndex(pPage) >= 0)
        return;
    pPage->m_pSheet = this;
    m_pages.push_back(pPage);
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    // The first tab added becomes current at once and signals it. The flag holds that signal back,
    // so the call of SetActivePage below activates the page once, not twice.
    m_bChangingTabs = true;
    m_pTabs->addTab(host, pPage->GetCaption());
    m_bChangingTabs = false;
    // The first page is the active one: its window is made at once.
    if (m_pages.size() == 1)
        SetActivePage(0);
}

void CPropertySheet::RemovePage(int nPage)
{
    CPropertyPage* page = GetPage(nPage);
    if (!page)
        return;
    page->DestroyPageWindow();
    page->m_pSheet = nullptr;
    m_pages.erase(m_pages.begin() + nPage);
    QWidget* host = m_pTabs->widget(nPage);
    // Removing a tab activates another one, which must not make a window
    // of a page on its way out of the sheet.
    m_bChangingTabs = true;
    m_pTabs->removeTab(nPage);
    m_bChangingTabs = false;
    // removeTab takes the host out of the tabs without deleting it.
    delete host;
    // The tab now in front gets its window only where the user sees it: a
    // hidden sheet loads nothing.
    const int active = m_pTabs->currentIndex();
    if (active >= 0 && isVisible())
        OnTabChanged(active);
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    if (nPage < 0 || nPage >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(nPage)];
}

int CPropertySheet::GetPageIndex(const CPropertyPage* pPage) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == pPage)
            return static_cast<int>(i);
    return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_pTabs->currentIndex());
}

int CPropertySheet::GetActiveIndex() const
{
    return m_pTabs->currentIndex();
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (!GetPage(nPage))
        return FALSE;
    // The tab widget sends no signal when the index stays the same, so the page in front is
    // activated by hand and gets OnSetActive again.
    if (m_pTabs->currentIndex() == nPage)
        OnTabChanged(nPage);
    else
        m_pTabs->setCurrentIndex(nPage);
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage)
{
    return SetActivePage(GetPageIndex(pPage));
}

void CPropertySheet::OnTabChanged(int nIndex)
{
    if (m_bChangingTabs)
        return;
    CPropertyPage* page = GetPage(nIndex);
    if (!page)
        return;
    if (!page->GetSafeHwnd())
        page->CreatePageWindow(m_pTabs->widget(nIndex));
    page->OnSetActive();
}
