// Holds the program's input while long work runs in slices on the window's
// thread: Esc raises the stop flag, a window's close raises it too and is
// done once the hold ends, everything else typed or clicked is dropped. A
// modal dialog opened meanwhile keeps its own input. UI thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <vector>

class QWidget;

namespace ui
{

class CInputHold : public QObject
{
public:
    explicit CInputHold(std::atomic<bool>& stop);
    ~CInputHold() override;
    CInputHold(const CInputHold&) = delete;
    CInputHold& operator=(const CInputHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InNewModal(QObject* watched) const;

    std::atomic<bool>& m_stop;
    QWidget* m_pModalAtStart;
    std::vector<QPointer<QWidget>> m_closeLater;
};

} // namespace ui
