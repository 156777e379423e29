// The program's COM helpers: whether a class is registered, making a
// companion component creatable by registering its library from the
// program folder, releasing component libraries no longer in use, and the
// restriction list of a schema-rowset request.
//
// EnsureComServerRegistered and FreeUnusedComLibraries run on the
// user-interface thread; the others on any thread. Nothing here throws.
#pragma once

#include "platform/ado/Variant.h"
#include "platform/com/ComTypes.h"

#include <QString>

#include <vector>

// True when the name resolves to a class id: a class id text in braces, or
// a ProgID registered under HKEY_CLASSES_ROOT.
bool IsProgIdRegistered(const QString& name);

// True when the ProgID is registered, without touching the library.
// Otherwise registers the library libraryFileName (a bare file name) found
// in programFolder (an absolute path; never searched elsewhere, never the
// current folder) by calling its DllRegisterServer, and answers whether that
// succeeded. False with a sentence in errorText (may be null) for a relative
// folder, a file name holding '/', a missing or untrusted file (see
// IsTrustedServerLibrary), a file that is no component or a failing
// registration. The ProgID is not read again afterwards: creating the class
// is what tells.
bool EnsureComServerRegistered(const QString& progId, const QString& libraryFileName,
                               const QString& programFolder, QString* errorText = nullptr);

// Unloads at once every loaded component library that says it may be
// unloaded.
void FreeUnusedComLibraries();

// The restriction argument of Connection::OpenSchema: one element per list
// value, in order. Copying stops at the first value whose type a VARIANT
// cannot hold, and the elements from there on stay VT_EMPTY; the result is
// then DISP_E_BADVARTYPE, else S_OK (also for an empty list). out is
// replaced in every case.
HRESULT BuildRestrictionArray(const std::vector<_variant_t>& list, std::vector<_variant_t>& out);
