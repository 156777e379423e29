// What an in-process component library builds its class on: the module's
// lock count behind DllCanUnloadNow, an object root that counts references
// and answers interface queries for the interfaces it lists, the class
// factory DllGetClassObject hands out, ISupportErrorInfo for the interface
// that reports errors, and ReportComError, which leaves error information
// for the caller and answers DISP_E_EXCEPTION.
//
// A library keeps one CComServerModule. Every object and every class factory
// holds one module lock from construction to final release, and each
// LockServer(true) holds one until its LockServer(false), so DllCanUnloadNow
// (module.CanUnloadNow()) answers S_OK only once nothing of the library is
// in use. Counts are atomic: AddRef, Release and the module lock may be used
// from any thread.
//
// A component's class derives from CComObjectRoot<its interfaces...>, takes
// the module in its constructor and implements the interfaces' methods; its
// exports come from OV_INPROC_SERVER_EXPORTS (ServerExports.h), whose
// registration passes RegisterInprocServer (Registration.h)
// ModulePathOf(&g_module): an object of internal linkage, since an exported
// name may resolve to another library's. Nothing here throws: the creation
// helpers answer E_OUTOFMEMORY or E_UNEXPECTED instead, as entry points
// called from C must.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

#include <QString>

#include <atomic>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

class CComServerModule
{
public:
    void Lock() noexcept { ++m_locks; }
    void Unlock() noexcept { --m_locks; }
    LONG GetLockCount() const noexcept { return m_locks.load(); }
    // S_OK when nothing holds the module, S_FALSE otherwise.
    HRESULT CanUnloadNow() const noexcept { return m_locks.load() == 0 ? S_OK : S_FALSE; }

private:
    std::atomic<LONG> m_locks{0};
};

// Reference counting and QueryInterface for an object serving the listed
// interfaces; IUnknown is answered through the first one. The object deletes
// itself at its final Release; create it with CreateComObject.
template <ComInterface... Interfaces> class CComObjectRoot : public Interfaces...
{
    static_assert(sizeof...(Interfaces) > 0, "an object serves at least one interface");
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown)
            *object = static_cast<IUnknown*>(static_cast<First*>(this));
        else
            ((iid == Interfaces::kIid ? (*object = static_cast<Interfaces*>(this), true) : false) ||
             ...);
        if (*object == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    CComObjectRoot(const CComObjectRoot&) = delete;
    CComObjectRoot& operator=(const CComObjectRoot&) = delete;

protected:
    explicit CComObjectRoot(CComServerModule& module) : m_module(module) { m_module.Lock(); }
    virtual ~CComObjectRoot() { m_module.Unlock(); }

    CComServerModule& Module() const { return m_module; }

private:
    std::atomic<ULONG> m_references{0};
    CComServerModule& m_module;
};

// ISupportErrorInfo for an object whose interface I reports errors through
// ReportComError; list it among the object's interfaces.
template <ComInterface I> class ISupportErrorInfoImpl : public ISupportErrorInfo
{
public:
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override
    {
        return iid == I::kIid ? S_OK : S_FALSE;
    }

protected:
    ~ISupportErrorInfoImpl() = default;
};

// Makes an object of T from the arguments and queries it for iid; when the
// query fails the object is gone again.
template <class T, class... Args>
HRESULT CreateComObject(REFIID iid, void** object, Args&&... args) noexcept
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    try
    {
        // From here on the object's own reference count owns it.
        T* created = std::make_unique<T>(std::forward<Args>(args)...).release();
        created->AddRef();
        const HRESULT hr = created->QueryInterface(iid, object);
        created->Release();
        return hr;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    catch (...)
    {
        return E_UNEXPECTED;
    }
}

// The class factory of T, which is constructed from the module alone.
// Aggregation is refused.
template <class T> class CComClassFactory final : public CComObjectRoot<IClassFactory>
{
public:
    explicit CComClassFactory(CComServerModule& module) : CComObjectRoot(module) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        return CreateComObject<T>(iid, object, Module());
    }
    HRESULT LockServer(bool lock) override
    {
        if (lock)
            Module().Lock();
        else
            Module().Unlock();
        return S_OK;
    }
};

// DllGetClassObject of a library serving the one class `served` with T:
// a class factory for that class id, CLASS_E_CLASSNOTAVAILABLE for others.
template <class T>
HRESULT GetClassObject(CComServerModule& module, REFCLSID served, REFCLSID clsid, REFIID iid,
                       void** object) noexcept
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (clsid != served)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateComObject<CComClassFactory<T>>(iid, object, module);
}

// Leaves error information on the calling thread for the caller of a failed
// method of class clsid and answers hr: the description as given, the source
// the versioned ProgID registered for the class (empty when it has none), the
// GUID as given.
HRESULT ReportComError(REFCLSID clsid, const QString& description, HRESULT hr = DISP_E_EXCEPTION,
                       REFGUID guid = GUID_NULL);

// Keeps the library that holds address loaded until the process ends,
// whatever its lock count says: a thread it handed work to (a driver call
// given up, a disconnect that may wait) may still run its code after the
// caller would unload it. Any thread.
void KeepModuleLoaded(const void* address);
