// The steps the two import forms and the export share (SettingsFile.cpp,
// SettingsHive.cpp): failure texts, private whole-file writes, and the one
// commit of an import, which saves the registry batch first and replaces the
// state file only after that save succeeded. User-interface thread only.
#pragma once

#include "dialogs/SettingsFile.h"
#include "platform/registry/Registry.h"

#include <QSaveFile>

class CRegistryBatch;

namespace settingsfile
{
// "'<path>'.\n" and the sentence of the errno value's file failure cause.
QString FileFailureText(const QString& path, int errorNumber);
// The system text of a registry result, or the unknown-error text.
QString SystemFailureText(LONG code);
// Opens a file for a whole write with mode 0600.
bool OpenPrivate(QSaveFile& file, QString& error);
// Writes bytes to a temporary file beside path and renames it over path.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& error);
// Has the host check the state text and writes the checked text to pending,
// not yet in place.
bool PrepareStateFile(QSaveFile& pending, const QByteArray& stateText, const SettingsFileHost& host,
                      QString& error);
// Puts a prepared state file in place.
bool ReplaceStateFile(QSaveFile& pending, QString& error);
// Saves the batch's registry changes in one write; then, and only then,
// puts the prepared state file (when there is one) in place. A failed save
// drops the changes and the prepared file.
bool CommitImport(CRegistryBatch& batch, QSaveFile* pendingState, QString& error);
} // namespace settingsfile
