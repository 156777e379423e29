// CProviderTypesDlg: the modal dialog "OLE DB Provider Types". Load reads
// the provider-types schema rowset of the caller's connection once, before
// the dialog is shown, into a map of display texts keyed by the type name;
// the list on the left shows the names, the nineteen read-only fields on the
// right the selected type, and "Save As..." (also Enter) writes all types to
// a text report and leaves the dialog open.
//
// The connection stays the caller's: the dialog only reads through it, holds
// its own reference from Display until its window closes, and never closes
// it. UI thread only. Load raises _com_error for a failure outside a single
// column's read; every other member reports or drops its own failures.
#pragma once

#include "platform/ado/Connection.h"
#include "prvtypes/ProviderTypeRecord.h"

#include <QDialog>
#include <QString>

#include <array>
#include <map>

class CListCtrl;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class CProviderTypesDlg : public QDialog
{
public:
    explicit CProviderTypesDlg(QWidget* parent = nullptr);
    ~CProviderTypesDlg() override;

    // Fills m_mapTypes from the connection's provider-types rowset; a later
    // row with a name already stored is dropped. Raises _com_error E_POINTER
    // without a connection, and the ADO error of the rowset's open or walk.
    HRESULT Load();
    // The same into types, from any thread: it touches no window.
    static HRESULT ReadTypes(const ADODB::ConnectionPtr& connection,
                             std::map<QString, ProviderTypeRecord>& types);

    // Fills the list from the map and selects the first row: answers 1, or 0
    // when an exception stopped it.
    void OnInitDialog();
    int FillTypeList();
    // Shows the type of the list row in the fields: 1 when found, else 0.
    int ShowType(int nItem);
    // A click on the "Type Name" heading: the other direction.
    void OnColumnClickTypes();
    // "Save As...": asks for a file and writes the report.
    void OnSaveAs();
    // The proposed report name for a base text, without folder: "[" + the
    // base made safe + "_Types]", or a fresh GUID in place of the base when
    // no file of that name could be created in the current folder.
    static QString MakeDefaultFileName(const QString& base);
    // The whole report text: the header from the connection's properties,
    // then one block per type in map order.
    QString ReportText() const;
    // Writes the report to path whole or not at all; false with the text to
    // show on failure.
    bool SaveReport(const QString& path, QString& error) const;

    CListCtrl* TypeList() const { return m_listTypes; }
    // The field that shows one of the nineteen texts, by its control id
    // (203 to 221).
    QString FieldText(int nId) const;

    ADODB::ConnectionPtr m_pConnection;
    std::map<QString, ProviderTypeRecord> m_mapTypes;
    bool m_bSortAscending = true;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // The connection's identifying values, each empty when unreadable.
    struct ReportHeader
    {
        QString providerName, providerVersion, driverName, driverVersion, dbmsName, dbmsVersion,
            adoVersion;
    };
    ReportHeader ReadHeader() const;
    static QString DefaultReportBase(const ReportHeader& header);
    void WriteTypes(QString& report) const;

    CListCtrl* m_listTypes = nullptr;
    std::array<QWidget*, 19> m_fields{};
    QPushButton* m_saveAs = nullptr;
    bool m_bInitialized = false;
};
