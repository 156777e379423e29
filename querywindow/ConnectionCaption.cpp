/*
 * Copies a query window's connection members into a plain facts value and passes that to the
 * shared caption rule.
 */
#include "querywindow/ConnectionCaption.h"

#include "querywindow/ChildFrame.h"

ConnectionCaptionFacts GetConnectionCaptionFacts(const CChildFrame& window)
{
    ConnectionCaptionFacts facts;
    facts.catalog = window.m_strCurrentCatalog;
    facts.server = window.m_strServerName;
    facts.dataSource = window.m_strDataSource;
    facts.user = window.m_strUserId;
    facts.dbms = window.m_strDbmsDisplayName;
    facts.version = window.m_strDbmsVersion;
    facts.odbcSourceLabel = window.m_strDataSourceTitle;
    // Any nonzero flag counts as true, here and in the two lines below.
    facts.msdasqlProvider = window.m_bMsdasqlProvider != 0;
    facts.db2 = window.m_bDbmsDb2 != 0;
    facts.disconnected = window.m_bDisconnected != 0;
    return facts;
}

QString FormatConnectionCaption(const CChildFrame* window, BOOL bFullForm, BOOL bWithDbms)
{
    if (!window)
        return QString();
    // The facts argument selects the overload from common/ConnectionCaption.h, so this is no
    // recursion.
    return FormatConnectionCaption(GetConnectionCaptionFacts(*window), bFullForm, bWithDbms);
}
