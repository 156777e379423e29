// The steps the two import forms and the export share (SettingsFile.cpp,
// SettingsHive.cpp): failure texts, private whole-file writes, and the one
// commit of an import, which saves the registry batch first and replaces the
// state file only after that save succeeded. User-interface thread only.
#pragma once

#include "dialogs/SettingsFile.h"
#include "platform/file/WholeFile.h"
#include "platform/registry/Registry.h"

class CRegistryBatch;

namespace settingsfile
{
// "'<path>'.\n" and the sentence of the errno value's file failure cause.
QString FileFailureText(const QString& path, int errorNumber);
// The system text of a registry result, or the unknown-error text.
QString SystemFailureText(LONG code);
// Writes bytes to a private (0600) temporary file beside path and renames it
// over path; the old file stays as it was on any failure.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& error);
// Has the host check the state text and writes the checked text to pending
// (made with CWholeFile::Access::Private), not yet in place.
bool PrepareStateFile(CWholeFile& pending, const QByteArray& stateText,
                      const SettingsFileHost& host, QString& error);
// Puts a prepared state file in place.
bool ReplaceStateFile(CWholeFile& pending, QString& error);
// Saves the batch's registry changes in one write; then, and only then,
// puts the prepared state file (when there is one) in place. A failed save
// drops the changes and the prepared file.
bool CommitImport(CRegistryBatch& batch, CWholeFile* pendingState, QString& error);
} // namespace settingsfile
