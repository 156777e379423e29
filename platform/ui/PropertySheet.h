// The class library's property sheet and property page in place: a sheet is
// a dialog with one tab per page and a row of buttons below; a page is an
// object whose window (its controls) is made the first time the sheet
// activates it and destroyed when the sheet removes it, so a page loads its
// data in OnInitDialog once per window, as on its first platform.
//
// The sheet does not own its pages: they are usually members of the sheet's
// derived class and outlive their windows. Removing a page destroys its
// window and forgets the page; adding it again makes a new window on its
// next activation. UI thread only; nothing here throws but what a page's
// own OnInitDialog or OnSetActive throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <vector>

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

class CPropertySheet;

class CPropertyPage
{
public:
    explicit CPropertyPage(QString caption);
    virtual ~CPropertyPage();
    CPropertyPage(const CPropertyPage&) = delete;
    CPropertyPage& operator=(const CPropertyPage&) = delete;

    const QString& GetCaption() const { return m_strCaption; }
    // The page's window while it exists, else null.
    QWidget* GetSafeHwnd() const { return m_pWnd; }
    CPropertySheet* GetSheet() const { return m_pSheet; }

protected:
    // Puts the page's controls into its new window (the dialog template).
    virtual void CreateControls(QWidget* pWnd) = 0;
    // After the controls exist: the page's start; TRUE as the class library
    // expects.
    virtual BOOL OnInitDialog() { return TRUE; }
    // Each time the page comes to the front.
    virtual BOOL OnSetActive() { return TRUE; }

private:
    friend class CPropertySheet;
    // Makes the window inside host and runs OnInitDialog.
    void CreatePageWindow(QWidget* host);
    void DestroyPageWindow();

    QString m_strCaption;
    QPointer<QWidget> m_pWnd;
    CPropertySheet* m_pSheet = nullptr;
};

class CPropertySheet : public QDialog
{
    Q_OBJECT
public:
    CPropertySheet(const QString& caption, QWidget* parent);
    ~CPropertySheet() override;

    // Appends the page's tab; its window is made when it is first activated.
    void AddPage(CPropertyPage* pPage);
    // Destroys the page's window and removes its tab.
    void RemovePage(int nPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(const CPropertyPage* pPage) const; // -1 when not in the sheet
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // Brings the page to the front, making its window first when needed;
    // FALSE when the page is not in the sheet.
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);

    // The sheet's "Close" button (the Cancel button of the class library).
    QPushButton* GetCancelButton() const { return m_pCancel; }

private:
    void OnTabChanged(int nIndex);

    QTabWidget* m_pTabs = nullptr;
    QDialogButtonBox* m_pButtons = nullptr;
    QPushButton* m_pCancel = nullptr;
    std::vector<CPropertyPage*> m_pages;
    bool m_bChangingTabs = false;
};
