// The MariaDB client library as a version without the restricted-login
// option would be: loaded in place of the real one (its name, and the
// version names the driver asks for), it refuses that option and hands
// every other option and every other function to the real library, which
// it names as its own dependency.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>

enum
{
    kOptRestrictedAuth = 7026 // MARIADB_OPT_RESTRICTED_AUTH in the library's mysql.h
};

typedef int (*SetOption)(void*, int, ...);

__attribute__((visibility("default"))) int mysql_optionsv(void* mysql, int option, ...)
{
    if (option == kOptRestrictedAuth)
        return 1;
    static SetOption real;
    if (!real)
    {
        void* library = dlopen(OV_MARIADB_CLIENT_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (library)
            real = (SetOption)dlsym(library, "mysql_optionsv");
    }
    if (!real)
        return 1;
    // No option takes more than two values; the call passes both words on.
    va_list values;
    va_start(values, option);
    void* first = va_arg(values, void*);
    void* second = va_arg(values, void*);
    va_end(values);
    return real(mysql, option, first, second);
}
