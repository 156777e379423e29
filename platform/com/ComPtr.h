// ComPtr<T>: a smart interface pointer in the manner of _com_ptr_t. It holds
// one reference: copying adds one, moving hands it over, destruction and
// Release drop it. Making one from a pointer of another interface queries
// for T. The -> operator and the conversions of another interface raise
// _com_error (E_POINTER for a null pointer; any failure of the query other
// than E_NOINTERFACE, which just leaves the pointer null); every other member
// answers an HRESULT or nothing and does not throw. A ComPtr is an ordinary
// value: share the object between threads by giving each thread its own
// ComPtr, never one ComPtr to two threads at once.
#pragma once

#include "platform/com/ComError.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/Registration.h"
#include "platform/com/Unknown.h"

#include <cstddef>
#include <utility>

template <ComInterface T> class ComPtr
{
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Takes a reference of its own unless addRef is false, in which case it
    // adopts the caller's.
    ComPtr(T* pointer, bool addRef = true) noexcept : m_pointer(pointer)
    {
        if (m_pointer != nullptr && addRef)
            m_pointer->AddRef();
    }
    ComPtr(const ComPtr& other) noexcept : ComPtr(other.m_pointer) {}
    ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    // Queries the other interface for T.
    template <ComInterface U> explicit ComPtr(const ComPtr<U>& other)
    {
        QueryFrom(other.GetInterfacePtr());
    }
    template <ComInterface U>
    requires(!std::same_as<U, T>) explicit ComPtr(U* other) { QueryFrom(other); }
    ~ComPtr() { Release(); }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_pointer, other.m_pointer);
        return *this;
    }

    T* operator->() const
    {
        if (m_pointer == nullptr)
            _com_issue_error(E_POINTER);
        return m_pointer;
    }
    T* GetInterfacePtr() const noexcept { return m_pointer; }
    explicit operator bool() const noexcept { return m_pointer != nullptr; }
    friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept
    {
        return a.m_pointer == b.m_pointer;
    }

    // Adopts a pointer whose reference the caller hands over.
    void Attach(T* pointer) noexcept
    {
        Release();
        m_pointer = pointer;
    }
    // Hands the reference over to the caller.
    T* Detach() noexcept { return std::exchange(m_pointer, nullptr); }
    void Release() noexcept
    {
        if (T* pointer = std::exchange(m_pointer, nullptr))
            pointer->Release();
    }
    // Drops the reference and gives the slot to a call that fills it.
    T** ReleaseAndGetAddressOf() noexcept
    {
        Release();
        return &m_pointer;
    }
    void** ReleaseAndGetVoidAddressOf() noexcept
    {
        return reinterpret_cast<void**>(ReleaseAndGetAddressOf());
    }

    // Creates an object of the class and queries it for T (CoCreateInstance).
    HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer = nullptr,
                           DWORD clsContext = CLSCTX_ALL) noexcept
    {
        return CoCreateInstance(clsid, outer, clsContext, IidOf<T>(), ReleaseAndGetVoidAddressOf());
    }
    // The same for a class named by a class id text in braces or a ProgID.
    HRESULT CreateInstance(const QString& clsidOrProgId, IUnknown* outer = nullptr,
                           DWORD clsContext = CLSCTX_ALL) noexcept
    {
        CLSID clsid;
        if (const HRESULT hr = CLSIDFromString(clsidOrProgId, &clsid); FAILED(hr))
        {
            Release();
            return hr;
        }
        return CreateInstance(clsid, outer, clsContext);
    }

    // Queries the object for another interface; E_POINTER when null.
    template <ComInterface U> HRESULT QueryInterface(ComPtr<U>* result) const noexcept
    {
        if (result == nullptr || m_pointer == nullptr)
            return E_POINTER;
        return m_pointer->QueryInterface(IidOf<U>(), result->ReleaseAndGetVoidAddressOf());
    }

private:
    template <ComInterface U> void QueryFrom(U* other)
    {
        if (other == nullptr)
            return;
        void* result = nullptr;
        const HRESULT hr = other->QueryInterface(IidOf<T>(), &result);
        if (FAILED(hr) && hr != E_NOINTERFACE)
            _com_issue_error(hr);
        m_pointer = static_cast<T*>(result);
    }

    T* m_pointer = nullptr;
};

using IUnknownPtr = ComPtr<IUnknown>;
using IClassFactoryPtr = ComPtr<IClassFactory>;
using ISupportErrorInfoPtr = ComPtr<ISupportErrorInfo>;
