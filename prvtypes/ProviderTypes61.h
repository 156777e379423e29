// The provider types component as its caller sees it: the class
// ProviderTypes61 served by the library PRVTYPES61.so, its interface
// IProviderTypes61, and the fixed ids and names both sides share. The
// program creates the class by class id only (CoCreateInstance); the
// library registers itself through regsvr61 (instgrd.sh).
//
// Display answers E_POINTER for a null connection, without error
// information. Any other failure (a provider without the provider-types
// rowset among them) answers DISP_E_EXCEPTION with error information whose
// source is the versioned ProgID and whose description is the connection's
// ADO error text, else the failure's own text. The rowset is read off the
// calling thread within the bound of the program's own calls on the
// connection (ADODB::OwnCallBoundMilliseconds of its login time-out), the
// caller's windows going on meanwhile; a read that misses the bound, or
// whose wait the user cancels, gives the connection up (Connection::GiveUp)
// and answers kProviderTypesTimedOut or kProviderTypesCanceled.
//
// Objects are called on the thread that created them, the user-interface
// thread in the program. The connection stays the caller's: the object only
// reads through it, holds its own reference while it shows its dialog, and
// never closes it.
#pragma once

#include "platform/ado/Connection.h"
#include "platform/com/Unknown.h"

// {EC106876-E523-4AE9-95E0-1D2BF6501093}
inline constexpr CLSID CLSID_ProviderTypes61{
    0xEC106876, 0xE523, 0x4AE9, {0x95, 0xE0, 0x1D, 0x2B, 0xF6, 0x50, 0x10, 0x93}};
// {3D9DA839-C133-432D-AA31-44A6D30AA40A}
inline constexpr GUID APPID_PRVTYPES61{
    0x3D9DA839, 0xC133, 0x432D, {0xAA, 0x31, 0x44, 0xA6, 0xD3, 0x0A, 0xA4, 0x0A}};

// The connection was given up: the read missed its bound, or the user
// cancelled the wait.
inline constexpr HRESULT kProviderTypesTimedOut = static_cast<HRESULT>(0x800705B4u);
inline constexpr HRESULT kProviderTypesCanceled = static_cast<HRESULT>(0x80004004u);
inline constexpr char kPrvTypesProgId[] = "PRVTYPES61.ProviderTypes61";
inline constexpr char kPrvTypesVersionProgId[] = "PRVTYPES61.ProviderTypes61.1";
inline constexpr char kPrvTypesClassName[] = "ProviderTypes61 Class";
inline constexpr char kPrvTypesLibraryFileName[] = "PRVTYPES61.so";

class IProviderTypes61 : public IUnknown
{
public:
    // {AA75DD55-B5AC-46F6-ABD9-8491FCB733C0}
    static constexpr IID kIid{
        0xAA75DD55, 0xB5AC, 0x46F6, {0xAB, 0xD9, 0x84, 0x91, 0xFC, 0xB7, 0x33, 0xC0}};

    // Shows the data types of the open connection's provider.
    virtual HRESULT Display(const ADODB::ConnectionPtr& pConn) = 0;

protected:
    ~IProviderTypes61() = default;
};

inline constexpr const IID& IID_IProviderTypes61 = IProviderTypes61::kIid;
