// An entry point of a client library a driver has already loaded (libpq
// under the PostgreSQL driver, the MariaDB client library under its
// driver), found without loading the library ourselves: the program stands
// in front of a few of their functions and hands the call on. Any thread.
#pragma once

#include <initializer_list>

namespace ADODB::detail
{

// The function of that name in the first of the libraries (by soname) that
// is loaded; null when none is loaded or none has it.
void* LoadedLibraryFunction(std::initializer_list<const char*> libraries, const char* name);

} // namespace ADODB::detail
