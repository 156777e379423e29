// CSchemaListPage: what the loading pages of the schema properties sheet
// share (Relationships, Indexes, Constraints and the two Permissions pages):
// the inputs the sheet sets before it activates a page, the schema-rowset
// reading with its restrictions and per-field guards, the error text and
// report of a failed load, and the list family: a header click sorts by
// that column (one direction flag for all columns, reversed on every
// click), a right click or the menu key opens the one-item menu "Copy",
// Copy and Ctrl+C put the selected row on the clipboard, and a letter typed
// in the name selector selects the next item beginning with it.
//
// A page's window exists only while the sheet shows it; its data is loaded
// in OnInitDialog, so a page whose tab is never opened reads nothing. The
// inputs stay valid while the sheet is shown (the main window is disabled
// then, so the tree and the window cannot change); the sheet drops them
// when it hides. UI thread only; loads throw, the handlers do not.
#pragma once

#include "common/ImageComboBoxEx.h"
#include "platform/ado/Ado.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/PropertySheet.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class CSchemaObjectInfo;
class CSchemaView;
class CWaitCursor;
struct ExplorerFacts;

// The "Copy" item of the pages' list menu.
constexpr UINT ID_SCHEMA_PAGE_COPY = 184;

// Items of a name selector that stand for no object.
inline constexpr char kNoDataPageItemText[] = "<No data>";

class CSchemaListPage : public QObject, public CPropertyPage
{
public:
    // bSortAscendingAtStart: the flag's value after construction and after
    // clearing (the first click sorts the other way).
    CSchemaListPage(const QString& caption, bool bSortAscendingAtStart);
    ~CSchemaListPage() override;

    // Inputs, set by the sheet before the page is shown.
    const CSchemaObjectInfo* m_pObjectInfo = nullptr;
    ADODB::ConnectionPtr m_pConnection;
    CSchemaView* m_pSchemaView = nullptr;
    const QList<QIcon>* m_pImageList = nullptr;
    // Drops the inputs, so a hidden sheet holds no connection of a window.
    void ReleaseInputs();

    // The controls while the page's window exists; null otherwise.
    CListCtrl* GetList() const { return m_list; }
    CImageComboBoxEx* GetCombo() const { return m_combo; }
    BOOL IsSortAscending() const { return m_bSortAscending; }

protected:
    // The list family's handlers.
    void OnListColumnClick(int nColumn);
    void ShowListContextMenu(QPoint screenPoint);
    void OnCopy();
    // The selection handler that a typed letter runs in the name selector.
    virtual void OnSelChangeName() {}

    // Makes the list (and the name selector when the page has one) and
    // hooks the family's handlers to them.
    CListCtrl* MakeList(QWidget* parent);
    CImageComboBoxEx* MakeCombo(QWidget* parent);
    void ApplyListStyles();
    void ResetSortFlag() { m_bSortAscending = m_bSortAscendingAtStart; }

    // The window's facts, or defaults when the page has no view.
    ExplorerFacts Facts() const;
    // The name a restriction and the row tests use: on MySQL the part
    // within its database.
    QString RestrictionName(const QString& name) const;
    // A catalog, schema or name restriction: the text, or VT_EMPTY when
    // empty.
    static _variant_t TextOrEmpty(const QString& text);
    // Packs the restrictions and opens the rowset; failures are thrown.
    ADODB::RecordsetPtr OpenSchemaRowset(int schema, const std::vector<_variant_t>& restrictions);
    // One field of the current row under its own guard: nothing when the
    // rowset has no such column or the read failed.
    static std::optional<_variant_t> ReadField(const ADODB::Recordset& rowset, const char* name);
    // The field's display text, or nothing as ReadField.
    static std::optional<QString> ReadText(const ADODB::Recordset& rowset, const char* name);
    // VARIANT_TRUE in the value's boolean field, whatever its type.
    static bool IsTrue(const std::optional<_variant_t>& value);

    // Wait cursor and "Please wait..." in the main window's status bar.
    void BeginLoad();
    void EndLoad();
    // The text of a failed load, as every loading page forms it.
    QString LoadErrorText(std::exception_ptr error) const;
    // Shows the sheet (which may still be hidden), then the error box.
    void ReportLoadError(const QString& text);
    // The name selector's page failed to load: the error box, then the
    // selector holding only the greyed "<Exception occurred>" item.
    void ShowComboLoadFailure(std::exception_ptr error);

    // Children of the page's window: null again once it is destroyed.
    QPointer<CListCtrl> m_list;
    QPointer<CImageComboBoxEx> m_combo;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    BOOL m_bSortAscending;
    const BOOL m_bSortAscendingAtStart;
    std::unique_ptr<CWaitCursor> m_pWait;
};
