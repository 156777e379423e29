// Class ids, ProgIDs and the registration of in-process servers, kept under
// HKEY_CLASSES_ROOT of the process-wide registry store (the user's
// Software\Classes):
//
//   <ProgID>                     default: description; CLSID: the class id
//                                text; CurVer: the versioned ProgID (on the
//                                version-independent ProgID only)
//   CLSID\{class id}             default: description; AppID: the AppID text
//       ProgID                   default: the versioned ProgID
//       VersionIndependentProgID default: the version-independent ProgID
//       InprocServer32           default: the library's absolute path;
//                                ThreadingModel: "Apartment" by default
//       Programmable, TypeLib    when asked for
//   AppID\{AppID}                default: the application name
//   AppID\<library file name>    AppID: the AppID text
//
// The lookups read; RegisterInprocServer and UnregisterInprocServer write,
// each change saved before the call returns. Any thread may call; nothing
// throws. Results are HRESULTs; a registry failure comes back as
// HRESULT_FROM_WIN32 of the registry's error.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/Guid.h"

#include <QString>

// The class id a ProgID names: <ProgID>\CLSID, or, when that is missing, the
// class id of the ProgID its CurVer names. CO_E_CLASSSTRING when neither
// leads to a class id text.
HRESULT CLSIDFromProgID(const QString& progId, CLSID* clsid);

// A class id text in braces, or else a ProgID as CLSIDFromProgID reads it.
HRESULT CLSIDFromString(const QString& text, CLSID* clsid);

// The class id's registry text, "{XXXXXXXX-...}" in upper case.
HRESULT StringFromCLSID(const CLSID& clsid, QString* text);

// The versioned ProgID registered for a class (CLSID\{...}\ProgID).
// REGDB_E_CLASSNOTREG when the class or its ProgID key is missing.
HRESULT ProgIDFromCLSID(const CLSID& clsid, QString* progId);

// The absolute path of the library registered to serve a class in process
// (CLSID\{...}\InprocServer32), as written; REGDB_E_CLASSNOTREG when none.
HRESULT GetInprocServerPath(const CLSID& clsid, QString* libraryPath);

// Everything one class of an in-process server writes when it registers.
// Empty ProgIDs and null GUIDs leave their keys out.
struct InprocServerRegistration
{
    CLSID clsid = GUID_NULL;
    QString progId;                   // versioned, e.g. "Library.Class.1"
    QString versionIndependentProgId; // e.g. "Library.Class"
    QString description;              // e.g. "Class Class"
    QString libraryPath;              // absolute; see ModulePathOf
    QString threadingModel = QStringLiteral("Apartment");
    GUID appId = GUID_NULL;
    QString appName; // the AppID key's default value
    GUID typeLib = GUID_NULL;
    bool programmable = false;
};

// Writes the keys above. The class id key is deleted whole first, so nothing
// of an earlier registration is left over. E_INVALIDARG for a null class id
// or a library path that is not absolute.
HRESULT RegisterInprocServer(const InprocServerRegistration& registration);

// Removes what RegisterInprocServer wrote. A ProgID key is removed only while
// it still names this class, so another server's registration under the
// same ProgID survives; the keys CLSID and AppID themselves always stay.
// Keys already gone are no failure.
HRESULT UnregisterInprocServer(const InprocServerRegistration& registration);

// The absolute path of the loaded library or program holding the given
// address (a function or variable of the caller's own library, so a
// component finds its own file); empty when the address belongs to none.
QString ModulePathOf(const void* address);
