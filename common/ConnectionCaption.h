// The connection caption: the one line that names a query window's
// connection. The object explorer shows it as its root, the object filter
// builds its keys from it, window and document titles begin with it, and the
// state file keeps files and folders under it. It is built from the
// connection facts the window gathered when its connection opened, handed
// over as a ConnectionCaptionFacts record.
//
// A pure text function: it reads only the record it is given and keeps no
// state, so any thread may call it. Nothing here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QString>

// The facts the caption is made of, as the query window holds them.
struct ConnectionCaptionFacts
{
    QString catalog;         // CChildFrame::m_strCurrentCatalog
    QString server;          // CChildFrame::m_strServerName
    QString dataSource;      // CChildFrame::m_strDataSource
    QString user;            // CChildFrame::m_strUserId
    QString dbms;            // CChildFrame::m_strDbmsDisplayName
    QString version;         // CChildFrame::m_strDbmsVersion
    QString odbcSourceLabel; // CChildFrame::m_strDataSourceTitle
    bool msdasqlProvider = false;
    bool db2 = false;
    bool disconnected = false;
};

// The caption of a connection with these facts. The full form adds the DBMS
// name and version in " {" "}", and so does bWithDbms alone. Titles use the
// short form (with the DBMS part when the window's option asks for it); the
// state file and the explorer use the full form. File paths stay whole in
// both forms: there are no short (8.3) names here.
QString FormatConnectionCaption(const ConnectionCaptionFacts& facts, BOOL bFullForm,
                                BOOL bWithDbms);
