/* Preloaded into a program under test: the user database answers the home
 * folder OV_TEST_PASSWORD_HOME names for every account, as it does for a
 * job whose HOME is not its account's home (a scheduler, sudo, CI). The
 * driver manager and the program both ask it through getpwuid_r. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>

typedef int (*GetPwUidR)(uid_t, struct passwd*, char*, size_t, struct passwd**);

int getpwuid_r(uid_t uid, struct passwd* entry, char* buffer, size_t size, struct passwd** found)
{
    GetPwUidR real = (GetPwUidR)dlsym(RTLD_NEXT, "getpwuid_r");
    const int error = real(uid, entry, buffer, size, found);
    const char* home = getenv("OV_TEST_PASSWORD_HOME");
    if (error == 0 && *found && home)
        (*found)->pw_dir = (char*)home;
    return error;
}

struct passwd* getpwuid(uid_t uid)
{
    typedef struct passwd* (*GetPwUid)(uid_t);
    GetPwUid real = (GetPwUid)dlsym(RTLD_NEXT, "getpwuid");
    struct passwd* entry = real(uid);
    const char* home = getenv("OV_TEST_PASSWORD_HOME");
    if (entry && home)
        entry->pw_dir = (char*)home;
    return entry;
}
