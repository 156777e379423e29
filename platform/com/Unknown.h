// The interfaces every component and its caller share: IUnknown (interface
// queries and reference counts), IClassFactory (what a library's
// DllGetClassObject hands out) and ISupportErrorInfo (whether a failed call
// left error information behind). An interface is a plain abstract class
// derived from IUnknown that names its interface id in a static member
// `kIid`; IidOf<T>() reads it, so smart pointers and queries need no table.
// Objects are owned by their reference counts: nobody deletes an interface
// pointer, hence the protected destructors. Counts are atomic in this layer's
// helpers, so AddRef and Release may be called from any thread; whether the
// other methods may be depends on the component. Nothing here throws.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/Guid.h"

#include <concepts>

using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

class IUnknown
{
public:
    static constexpr IID kIid{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // S_OK with an added reference in *object, or E_NOINTERFACE with a null
    // *object; E_POINTER when object is null.
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    // Both answer the new count; it is for diagnostics only.
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown
{
public:
    static constexpr IID kIid{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // Makes a new object and queries it for iid. A non-null outer asks for
    // aggregation, which this layer's factories refuse with
    // CLASS_E_NOAGGREGATION.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    // true keeps the library loaded until a matching false.
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

class ISupportErrorInfo : public IUnknown
{
public:
    static constexpr IID kIid{
        0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

    // S_OK when failed calls through iid leave error information on the
    // calling thread, S_FALSE otherwise.
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

// An interface this layer can query for: derived from IUnknown, with kIid.
template <class T>
concept ComInterface = std::derived_from<T, IUnknown> && requires
{
    {
        T::kIid
        } -> std::convertible_to<const IID&>;
};

template <ComInterface T> constexpr const IID& IidOf()
{
    return T::kIid;
}

inline constexpr const IID& IID_IUnknown = IUnknown::kIid;
inline constexpr const IID& IID_IClassFactory = IClassFactory::kIid;
inline constexpr const IID& IID_ISupportErrorInfo = ISupportErrorInfo::kIid;
