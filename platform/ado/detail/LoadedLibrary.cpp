/*
 * Tries the libraries in order until a loaded one yields the function.
 */
#include "LoadedLibrary.h"

#include <dlfcn.h>

namespace ADODB::detail
{

void* LoadedLibraryFunction(std::initializer_list<const char*> libraries, const char* name)
{
    for (const char* library : libraries)
    {
        // RTLD_NOLOAD still takes a reference, hence the dlclose; the returned pointer stays valid
        // only while another holder keeps the library loaded.
        if (void* handle = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD))
        {
            void* function = ::dlsym(handle, name);
            ::dlclose(handle);
            if (function)
                return function;
        }
    }
    return nullptr;
}

} // namespace ADODB::detail
