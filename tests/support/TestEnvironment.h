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

// The face "Courier New" and "monospace" are bound to for this test
// process (OV_TEST_MONO_FONT, see TestMain.cpp); empty when the machine's
// own fonts answer.
QString TestMonoFont();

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

// Puts a test's own modal answerer in place and the previous one back at
// Restore() or when the scope ends, whichever comes first, so a failed
// ASSERT that leaves early never leaves an answerer behind that captures the
// test's dead locals.
class ModalAnswererScope
{
public:
    explicit ModalAnswererScope(ui::ModalAnswerer answerer)
        : m_previous(ui::SetModalAnswerer(std::move(answerer)))
    {
    }
    ~ModalAnswererScope() { Restore(); }
    ModalAnswererScope(const ModalAnswererScope&) = delete;
    ModalAnswererScope& operator=(const ModalAnswererScope&) = delete;

    void Restore()
    {
        if (m_active)
            ui::SetModalAnswerer(std::move(m_previous));
        m_active = false;
    }

private:
    ui::ModalAnswerer m_previous;
    bool m_active = true;
};

} // namespace testsupport
