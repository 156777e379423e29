// Long work that a termination signal stops as the work's own Cancel does:
// while it runs, the work keeps a CStopOnTermination naming how it is
// stopped; the program's signal handling asks every such work to stop and
// lets the program close only once none runs any more, so that nothing a
// stopped work would have changed is kept. User-interface thread only.
#pragma once

#include <functional>

namespace ui
{

class CStopOnTermination
{
public:
    explicit CStopOnTermination(std::function<void()> stop);
    ~CStopOnTermination();
    CStopOnTermination(const CStopOnTermination&) = delete;
    CStopOnTermination& operator=(const CStopOnTermination&) = delete;
};

// Asks every running work to stop; answers how many were asked.
int StopWorkForTermination();

// True while any such work runs.
bool IsStoppableWorkRunning();

} // namespace ui
