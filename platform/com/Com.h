// The COM layer in place: result codes, GUIDs, the thread's last Win32 error,
// per-thread error information, the system's message texts and the COM error
// exception. Program code includes this header; see each header for who may
// call what.
#pragma once

#include "platform/com/ComError.h"
#include "platform/com/ComTypes.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Guid.h"
#include "platform/com/LastError.h"
#include "platform/com/SystemMessages.h"
