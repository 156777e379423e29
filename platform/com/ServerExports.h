// The four entry points every in-process component library exports, for one
// class: DllGetClassObject (the class factory of the class), DllCanUnloadNow
// (the module's lock count), DllRegisterServer and DllUnregisterServer (the
// library's registration). A library names, once at file scope: its class,
// the class id it serves, its CComServerModule (of internal linkage, see
// ComServer.h) and a function of its own answering its
// InprocServerRegistration. The entry points are called from C by the
// component runtime and regsvr61; none of them throws.
#pragma once

#include "platform/com/ComServer.h"
#include "platform/com/Registration.h"

#define OV_INPROC_SERVER_EXPORTS(ClassName, clsid, module, registration)                           \
    extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(                   \
        REFCLSID requested, REFIID iid, void** object)                                             \
    {                                                                                              \
        return GetClassObject<ClassName>(module, clsid, requested, iid, object);                   \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()                    \
    {                                                                                              \
        return module.CanUnloadNow();                                                              \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()                  \
    {                                                                                              \
        return RegisterInprocServer(registration());                                               \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer()                \
    {                                                                                              \
        return UnregisterInprocServer(registration());                                             \
    }
