// The program's two companion components (DRVINFO61, PRVTYPES61) are bound
// the same way: created by class id in every class context, run, and asked
// for their own interface; a failure of the call is told to the user in one
// error box, and the window stays as it was.
#pragma once

#include "platform/com/Com.h"

// The running component of class clsid as its interface T. A failing step
// throws its HRESULT as a COM error; what was obtained is released.
template <ComInterface T> ComPtr<T> CreateRunningComponent(const CLSID& clsid)
{
    ComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown,
                                  unknown.ReleaseAndGetVoidAddressOf());
    if (FAILED(hr))
        _com_issue_errorex(hr);
    if (hr = OleRun(unknown.GetInterfacePtr()); FAILED(hr))
        _com_issue_errorex(hr);
    ComPtr<T> component;
    if (hr = unknown.QueryInterface(&component); FAILED(hr))
        _com_issue_errorex(hr);
    return component;
}

// Called from a catch (...) around a component call: the COM error's text,
// else the last system error's, else "An unknown error has occurred.", in an
// error box.
void ShowComponentCallFailure();
