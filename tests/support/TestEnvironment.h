// Test process set-up shared by every test executable: each process runs
// with its own temporary HOME and XDG folders, so no test reads or writes
// the user's settings, and with a modal answerer that fails the running test
// when a dialog would otherwise block.
#pragma once

#include "platform/ui/Modal.h"

#include <QString>
#include <vector>

namespace testsupport
{

// The temporary folder that HOME points at for this test process.
QString TestHome();

// A fresh empty folder below the test home, removed with the process.
QString MakeTempFolder(const QString& prefix);

// Answers modal requests from a list of button ids in order and records each
// request; restores the failing answerer when it goes out of scope. Running
// out of answers fails the test.
class ScopedModalScript
{
public:
    explicit ScopedModalScript(std::vector<int> answers);
    ~ScopedModalScript();
    ScopedModalScript(const ScopedModalScript&) = delete;
    ScopedModalScript& operator=(const ScopedModalScript&) = delete;

    const std::vector<ui::ModalRequest>& Requests() const { return m_requests; }

private:
    std::vector<int> m_answers;
    std::vector<ui::ModalRequest> m_requests;
    ui::ModalAnswerer m_previous;
};

} // namespace testsupport
