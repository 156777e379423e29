// The test component's class and interface, shared by the component library
// and the tests that load it: a greeter that answers a text, and fails on
// request with error information, as the program's companion components do.
#pragma once

#include "platform/com/Unknown.h"

#include <QString>

inline constexpr CLSID CLSID_Greeter{
    0x6B1F0C2A, 0x3D4E, 0x4F51, {0x9A, 0x27, 0x51, 0x0C, 0x8E, 0x4D, 0x2B, 0x61}};
inline constexpr GUID APPID_Greeter{
    0x6B1F0C2B, 0x3D4E, 0x4F51, {0x9A, 0x27, 0x51, 0x0C, 0x8E, 0x4D, 0x2B, 0x61}};
inline constexpr const char* kGreeterProgId = "OVTEST.Greeter.1";
inline constexpr const char* kGreeterVersionIndependentProgId = "OVTEST.Greeter";
inline constexpr const char* kGreeterDescription = "Greeter Class";

class IGreeter : public IUnknown
{
public:
    static constexpr IID kIid{
        0x6B1F0C2C, 0x3D4E, 0x4F51, {0x9A, 0x27, 0x51, 0x0C, 0x8E, 0x4D, 0x2B, 0x61}};

    // "Hello, <name>!"; E_POINTER for a null output.
    virtual HRESULT Greet(const QString& name, QString* greeting) = 0;
    // Always fails: DISP_E_EXCEPTION with error information whose
    // description is the reason and whose source is the versioned ProgID.
    virtual HRESULT Fail(const QString& reason) = 0;

protected:
    ~IGreeter() = default;
};
