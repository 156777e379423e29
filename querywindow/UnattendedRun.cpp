/*
 * Keeps one process-wide set of hooks, present only while noteUncommittedWork is filled; setting
 * hooks without it clears the whole set.
 */
#include "querywindow/UnattendedRun.h"

#include <optional>

namespace
{
std::optional<UnattendedRunHooks>& Hooks()
{
    static std::optional<UnattendedRunHooks> hooks;
    return hooks;
}
} // namespace

void SetUnattendedRunHooks(const UnattendedRunHooks& hooks)
{
    if (hooks.noteUncommittedWork)
        Hooks() = hooks;
    else
        Hooks().reset();
}

const UnattendedRunHooks* GetUnattendedRunHooks()
{
    return Hooks() ? &*Hooks() : nullptr;
}
