// The integer types and truth values of window code (BOOL, UINT, WPARAM,
// LPARAM, LRESULT, LONG), so the program's window classes keep the
// signatures their handlers are written against. Header only; any thread.
//
// unixODBC's sqltypes.h defines BOOL, TRUE and FALSE as macros; the guards
// below let both headers be included in either order.
#pragma once

#include <cstdint>

#ifndef BOOL
using BOOL = int;
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using UINT = unsigned int;
using LONG = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
