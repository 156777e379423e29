// regsvr61: registers (or with -u unregisters) the classes of in-process
// component libraries for the current user, by calling the libraries'
// DllRegisterServer or DllUnregisterServer. Libraries are named by absolute
// path; nothing is looked up in the current folder.
//
//   regsvr61 [-u] [-s] <absolute library path>...
//
// -s prints nothing on success. Exit status 0 when every library succeeded,
// 1 when one failed, 2 for a wrong command line.
#include "platform/com/ComRuntime.h"

#include <QString>

#include <cstdio>
#include <cstring>

namespace
{

void Usage()
{
    std::fputs("usage: regsvr61 [-u] [-s] <absolute library path>...\n", stderr);
}

} // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    bool silent = false;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first)
    {
        if (std::strcmp(argv[first], "-u") == 0)
            unregister = true;
        else if (std::strcmp(argv[first], "-s") == 0)
            silent = true;
        else if (std::strcmp(argv[first], "--") == 0)
        {
            ++first;
            break;
        }
        else
        {
            Usage();
            return 2;
        }
    }
    if (first == argc)
    {
        Usage();
        return 2;
    }

    const CComInitializer com;
    const char* entry = unregister ? kDllUnregisterServer : kDllRegisterServer;
    int status = 0;
    for (int i = first; i < argc; ++i)
    {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QString errorText;
        const HRESULT hr = unregister ? LoadLibraryAndUnregister(path, &errorText)
                                      : LoadLibraryAndRegister(path, &errorText);
        if (FAILED(hr))
        {
            std::fprintf(stderr, "regsvr61: %s\n", errorText.toLocal8Bit().constData());
            status = 1;
        }
        else if (!silent)
        {
            std::printf("%s in %s succeeded.\n", entry, argv[i]);
        }
    }
    return status;
}
