// CNewConnectionOptionsDlg: the "New Connections - Options" dialog. Its
// constructor reads the Options\New Connections values (and the
// Transactions subkey) into its fields; OK checks every field first and
// only then writes all of them back, so a refused field writes nothing.
// Query windows read these values when they are made: windows already open
// keep their own copies. Reset All puts the defaults into the controls and
// writes nothing. The isolation-level list and its label are enabled only
// while "Autocommit" is cleared.
//
// GetIsolationLevelName names the isolation levels the list offers (by
// index, as stored); the query window names the requested level with it.
//
// DoModal runs through the modal seam (kind "CNewConnectionOptionsDlg", the
// dialog in the request): an answerer may set the controls (found with
// Control) and answer IDOK, which acts as the OK button; a refused OK asks
// again. UI thread only; nothing here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QWidget;

// "READ COMMITTED", "READ UNCOMMITTED", "REPEATABLE READ" and "SERIALIZABLE"
// for 0 to 3; an empty text for any other index.
QString GetIsolationLevelName(int nIndex);

class CNewConnectionOptionsDlg : public QDialog
{
public:
    // bOdbcProviderAvailable: the OLE DB provider for ODBC is registered,
    // so the cache-size override is offered.
    CNewConnectionOptionsDlg(QWidget* parent, bool bOdbcProviderAvailable);

    // IDOK once the values were checked and written, else IDCANCEL.
    int DoModal();

    // The control of a control id (edits 1031, 1030, 1034; checks 1097,
    // 1096, 1032, 1033, 1106; label 1154, list 1153; Reset All 3), or null.
    QWidget* Control(int nID) const;

    int m_bAutoCommit = 1;
    int m_bDisplayDbmsNameVersion = 0;
    QString m_strLoginTimeout;
    int m_bUseQuotedIdentifiers = 1;
    QString m_strBatchSeparator;
    QString m_strCacheSize;
    int m_bCacheSizeOverride = 1;
    int m_bStopOnBatchFailure = 1;

private:
    // Moves the fields into the controls (bSave false) or back.
    void DoDataExchange(bool bSave);
    void OnAutocommit();
    void OnResetAll();
    // The OK button: FALSE when the dialog stays open.
    BOOL OnOK();
    BOOL ValidateAndSave();

    QComboBox* m_cboIsolationLevel = nullptr;
    int m_nIsolationLevel = 0;
    BOOL m_bDone = FALSE;
};
