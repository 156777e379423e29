// CMisc1: the "Misc. 1" page: transaction behaviour, bookmark persistence,
// lock types and static-cursor sensitivity. It writes the heading and the
// first half of the report's "Miscellaneous" section.
#pragma once

#include "drvinfo/ODBCInfoPage.h"

#include <vector>

class CMisc1 final : public CODBCInfoPage
{
public:
    explicit CMisc1(DriverInfoSource* pDatabase);

    void Load() override;
    void WriteToFile(CReportFile& file) override;

    QString m_strTxnCapable, m_strCursorCommitBehavior, m_strCursorRollbackBehavior;
    bool m_bReadCommitted = false, m_bReadUncommitted = false, m_bRepeatableRead = false,
         m_bSerializable = false;
    QString m_strDefaultTxnIsolation, m_strMultipleActiveTxn;
    bool m_bBookmarkClose = false, m_bBookmarkDelete = false, m_bBookmarkDrop = false,
         m_bBookmarkOtherHstmt = false, m_bBookmarkScroll = false, m_bBookmarkTransaction = false,
         m_bBookmarkUpdate = false;
    bool m_bLockExclusive = false, m_bLockNoChange = false, m_bLockUnlock = false;
    bool m_bSensitivityAdditions = false, m_bSensitivityDeletions = false,
         m_bSensitivityUpdates = false;

protected:
    void OnInitDialog() override;

private:
    void UpdateData();

    std::vector<std::pair<QLabel*, const QString*>> m_texts;
    std::vector<std::pair<QCheckBox*, const bool*>> m_flags;
};
