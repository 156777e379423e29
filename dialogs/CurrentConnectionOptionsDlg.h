// CCurrentConnectionOptionsDlg: the "Current Connection Options" dialog of
// one connected query window: command time-out, recordset cache size, query
// batch separator, stop after a failed batch, quoted identifiers and the
// priority of the window's query threads. It writes no registry value.
//
// OK checks the two numbers, applies the time-out and the cache size
// through the window's setters, then checks the separator (one it refuses
// leaves the two numbers applied) and, on a T-SQL-family DBMS with a quote
// literal, runs SET QUOTED_IDENTIFIER ON or OFF on the window's
// connection. The window takes the rest from the public members after
// IDOK. A refused value keeps the dialog open with the focus on its field;
// a setter that fails has shown its own error box.
//
// The window reaches the dialog through CConnectionOptionsHost (the dialog
// knows nothing of windows), and hands it its current values as a record.
// DoModal runs through the modal seam (kind "CCurrentConnectionOptionsDlg",
// the dialog in the request): an answerer may set the controls (found with
// Control) and answer IDOK, which acts as the OK button; a refused OK asks
// again. UI thread only; nothing here throws.
#pragma once

#include "platform/ado/Ado.h"
#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

class QComboBox;

// What the dialog needs of its query window.
class CConnectionOptionsHost
{
public:
    // Apply a value to the live connection or recordset: FALSE (after the
    // window's own error box, or at once while a batch runs) when refused.
    virtual BOOL SetCommandTimeout(int nSeconds) = 0;
    virtual BOOL SetCacheSize(int nSize) = 0;
    // The window's recordset, reused for one statement, and its connection.
    virtual void CloseRecordset() = 0;
    virtual ADODB::RecordsetPtr GetRecordset() const = 0;
    virtual ADODB::ConnectionPtr GetConnection() const = 0;

protected:
    ~CConnectionOptionsHost() = default;
};

// The window's current settings, as the dialog starts from them.
struct CurrentConnectionSettings
{
    int nCommandTimeout = 0;
    int nCacheSize = 100;
    // The OLE DB provider for ODBC is registered, is the window's provider
    // and the window overrides the cache size for it: the field is fixed.
    bool bCacheSizeFixed = false;
    QString strBatchSeparator;
    int bStopOnFailedBatch = 1;
    // The provider's identifier quote literal; empty when it reports none.
    QString strLiteralQuote;
    int bUseQuotedIdentifiers = 1;
    int nQueryThreadPriority = 0;
    bool bTSqlFamily = false;
};

class CCurrentConnectionOptionsDlg : public QDialog
{
public:
    CCurrentConnectionOptionsDlg(QWidget* parent, CConnectionOptionsHost& host,
                                 const CurrentConnectionSettings& settings);

    // IDOK once every value was checked and the time-out, the cache size
    // and the quoted-identifier setting were applied, else IDCANCEL.
    int DoModal();

    // The control of a control id (edits 1029, 1030, 1034; checks 1032,
    // 1013; priority list 1031; Reset All 3), or null.
    QWidget* Control(int nID) const;

    // The value of a priority text (compared without regard to case), 0 for
    // a text that names none.
    static int PriorityOfText(const QString& text);

    int m_nQueryTimeout = 0;
    int m_nThreadPriority = 0;
    BYTE m_bQuotedIdentifiersSupported = 0;
    QString m_strQueryTimeout;
    QString m_strCacheSize;
    int m_bUseQuotedIdentifiers = 0;
    QString m_strBatchSeparator;
    int m_bStopOnBatchFailure = 1;
    int m_nCacheSize = 0;

private:
    void OnInitDialog(const CurrentConnectionSettings& settings);
    // Moves the fields into the controls (bSave false) or back.
    void DoDataExchange(bool bSave);
    void OnPriorityChosen();
    void OnResetAll();
    // The OK button: FALSE when the dialog stays open.
    BOOL OnOK();
    BOOL ValidateAndApply();
    BOOL ApplyQuotedIdentifiers();

    CConnectionOptionsHost& m_host;
    QComboBox* m_cboPriority = nullptr;
    bool m_bCacheSizeFixed = false;
    bool m_bTSqlFamily = false;
    BOOL m_bDone = FALSE;
};
