/*
 * Keeps one process-wide list of running work: constructing a CStopOnTermination adds an entry,
 * its destructor removes it by the object's address, and the two free functions call or count what
 * is listed.
 */
#include "platform/ui/StopOnTermination.h"

#include <list>

namespace ui
{
namespace
{
struct Registered
{
    const CStopOnTermination* owner;
    std::function<void()> stop;
};

std::list<Registered>& RunningWork()
{
    static std::list<Registered> running;
    return running;
}
} // namespace

CStopOnTermination::CStopOnTermination(std::function<void()> stop)
{
    RunningWork().push_back({this, std::move(stop)});
}

CStopOnTermination::~CStopOnTermination()
{
    RunningWork().remove_if([this](const Registered& work) { return work.owner == this; });
}

int StopWorkForTermination()
{
    int asked = 0;
    // A stop may end its work at once, which removes it from the list.
    const std::list<Registered> running = RunningWork();
    for (const Registered& work : running)
        if (work.stop)
        {
            // An entry with an empty function is skipped and not counted, yet
            // IsStoppableWorkRunning still sees it.
            work.stop();
            ++asked;
        }
    return asked;
}

bool IsStoppableWorkRunning()
{
    return !RunningWork().empty();
}

} // namespace ui
