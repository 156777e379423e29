// The per-thread error slots behind GetLastError/SetLastError and
// SetErrorInfo/GetErrorInfo. Each thread sees only its own slots, so no lock
// is needed. Private to platform/com.
#pragma once

#include "platform/com/ComTypes.h"

#include <memory>

class IErrorInfo;

namespace com_detail
{

struct ThreadErrorState
{
    DWORD lastError = 0;
    std::shared_ptr<const IErrorInfo> errorInfo;
};

inline ThreadErrorState& CurrentThreadErrorState()
{
    static thread_local ThreadErrorState state;
    return state;
}

} // namespace com_detail
