// The migration of the previous major version's settings
// (HKEY_CURRENT_USER\Software\Velkora\Orvane (using ADO) 5.0) into the
// product key: its recently used lists are first brought to their newest
// version-5 form inside the version-5 key (once: three flags in its
// "Configure" key remember each conversion), then its values are copied one
// by one, renamed where version 6.1 names them differently. The settings only
// version 6.1 has keep their values across the import; every other value
// falls back to its default. Last, the version-5 program's state file
// (aoefs.txt in its install folder) replaces the state file.
//
// The product key is rebuilt in one registry write: when that write fails
// nothing changed. The version-5 state file is checked as the state file's
// reader would take it before it replaces anything.
//
// User-interface thread only; nothing throws.
#pragma once

#include "dialogs/ImportFromV5Dlg.h"
#include "dialogs/SettingsFile.h"

#include <QString>

#include <utility>
#include <vector>

class CMainApp;

struct V5ImportRequest
{
    // At start-up there are no version-6.1 settings to keep.
    bool startupImport = false;
    // The version-5 program's folder, ending with '/'.
    QString installFolder;
    // The default of "Explorer Theme" (CMainApp::m_bVistaOrLater).
    bool vistaOrLater = false;
};

// Carries the version-5 settings over. False with error when the product key
// could not be rebuilt (nothing changed then); true with a non-empty error
// when only the state file could not be copied.
bool ImportV5Settings(QString& error, const V5ImportRequest& request, const SettingsFileHost& host);

// Brings the version-5 lists to their newest version-5 form, once.
void UpgradeV5RecentLists();

// A version-5 list entry in the form version 6.1 writes.
QString ConvertV5ListEntry(const QString& entry);

// Every value of a key below HKEY_CURRENT_USER, as the profile reads it as a
// string through section, in enumeration order.
void ReadSectionStrings(const QString& fullKeyPath, const QString& section,
                        std::vector<std::pair<QString, QString>>& values);

// The version-5 import dialog's work, done for the application: the
// migration, and the lists and state file read again after a menu import.
CImportFromV5Dlg::Host MakeImportFromV5Host(CMainApp& app);
