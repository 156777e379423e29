// The COM layer in place: result codes, GUIDs, the thread's last Win32 error,
// per-thread error information, the system's message texts, the COM error
// exception, interfaces and smart pointers, class registration, the runtime
// that creates objects of in-process servers, and the frame those servers
// build on. Program code includes this header; see each header for who may
// call what.
#pragma once

#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/ComServer.h"
#include "platform/com/ComTypes.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Guid.h"
#include "platform/com/LastError.h"
#include "platform/com/Registration.h"
#include "platform/com/SystemMessages.h"
#include "platform/com/Unknown.h"
