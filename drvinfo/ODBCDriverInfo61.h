// The ODBC driver information component as its caller sees it: the class
// ODBCDriverInfo61 served by the library DRVINFO61.so, its interface
// IODBCDriverInfo61, and the fixed ids and names both sides share. The
// program creates the class by class id (CoCreateInstance) after making sure
// it is registered (EnsureComServerRegistered with the ProgID and the
// library file name below).
//
// Each method opens an ODBC connection of its own, shows the data source's
// driver information in the modal "ODBC Driver Information" sheet and
// returns when the sheet closes; the connection is closed by then and the
// object keeps nothing between calls. A cancelled prompt answers S_OK with
// nothing shown; a failure answers DISP_E_EXCEPTION with error information
// whose description is the driver's message and diagnostics and whose
// source is the versioned ProgID.
//
// Objects are called on the thread that created them, the user-interface
// thread in the program. Strings stay the caller's; a null QString stands
// for a null string argument.
#pragma once

#include "platform/com/Unknown.h"

#include <QString>

// {1E858A9B-4866-4766-BB25-F6A2A1750886}
inline constexpr CLSID CLSID_ODBCDriverInfo61{
    0x1E858A9B, 0x4866, 0x4766, {0xBB, 0x25, 0xF6, 0xA2, 0xA1, 0x75, 0x08, 0x86}};
// {6D567B64-6292-4CCD-B748-40861FC6A5D4}
inline constexpr GUID APPID_DRVINFO61{
    0x6D567B64, 0x6292, 0x4CCD, {0xB7, 0x48, 0x40, 0x86, 0x1F, 0xC6, 0xA5, 0xD4}};

// {0B3C5E0D-6A43-4C59-9E37-5D2F1A7C8B61}
inline constexpr GUID LIBID_DRVINFO61Lib{
    0x0B3C5E0D, 0x6A43, 0x4C59, {0x9E, 0x37, 0x5D, 0x2F, 0x1A, 0x7C, 0x8B, 0x61}};

inline constexpr char kDrvInfoProgId[] = "DRVINFO61.ODBCDriverInfo61";
inline constexpr char kDrvInfoVersionProgId[] = "DRVINFO61.ODBCDriverInfo61.1";
inline constexpr char kDrvInfoClassName[] = "ODBCDriverInfo61 Class";
inline constexpr char kDrvInfoLibraryFileName[] = "DRVINFO61.so";

class IODBCDriverInfo61 : public IUnknown
{
public:
    // {68F49D6A-1BB9-4897-AD36-C1C9D25A3A96}
    static constexpr IID kIid{
        0x68F49D6A, 0x1BB9, 0x4897, {0xAD, 0x36, 0xC1, 0xC9, 0xD2, 0x5A, 0x3A, 0x96}};

    // Shows the driver information of the data source the ODBC connect
    // string names (a null string lets the driver manager ask for one), on
    // the initial catalog when one is given; loadCursorLib non-zero asks for
    // the ODBC cursor library.
    virtual HRESULT Display(const QString& bstrConnectString, const QString& bstrInitialCatalog,
                            LONG bLoadCursorLib) = 0;
    // Display with the link target of the scalar-functions label.
    virtual HRESULT Display1(const QString& bstrConnectString, const QString& bstrInitialCatalog,
                             LONG bLoadCursorLib, const QString& bstrScalarFuncsLink) = 0;

protected:
    ~IODBCDriverInfo61() = default;
};

inline constexpr const IID& IID_IODBCDriverInfo61 = IODBCDriverInfo61::kIid;
