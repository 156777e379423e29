// A library that leaves "<its own path>.loaded" beside itself when a
// process loads it, and does nothing else. The tests offer it where a driver
// could be made to load code, and look for the file.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>

__attribute__((constructor)) static void MarkLoaded(void)
{
    Dl_info info;
    if (!dladdr((void*)&MarkLoaded, &info) || !info.dli_fname)
        return;
    char path[4096];
    snprintf(path, sizeof path, "%s.loaded", info.dli_fname);
    FILE* file = fopen(path, "w");
    if (file)
    {
        fputs("loaded\n", file);
        fclose(file);
    }
}
