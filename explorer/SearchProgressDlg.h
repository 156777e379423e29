// CSearchProgressDlg: the small modeless "Searching Object Explorer..."
// window of the explorer search. While it exists the main window is
// disabled, so only this window takes input; it shows the whole seconds
// since it opened and offers Stop, which the search reads at its next
// check. Close (and the destructor) enables the main window again. UI
// thread only.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QPushButton;

class CSearchProgressDlg : public QDialog
{
public:
    // owner: the window it opens over; disable: the window kept disabled
    // while the search runs (may be null).
    CSearchProgressDlg(QWidget* owner, QWidget* disable);
    ~CSearchProgressDlg() override;

    void Close();
    // Where a window of the given size goes: centred over the rectangle,
    // moved into the available screen area where it would stick out (when
    // that area is known).
    static QPoint PlaceWithin(const QRect& available, const QRect& over, QSize size);
    // "Elapsed time: hh:mm:ss" of a number of milliseconds, hours 0 to 23.
    static QString ElapsedText(qint64 nMilliseconds);

    int m_bStop = 0;
    QPushButton* m_buttonStop = nullptr;
    QLabel* m_staticElapsed = nullptr;

protected:
    void timerEvent(QTimerEvent* event) override;
    void reject() override;

private:
    void OnStop();

    QPointer<QWidget> m_pDisabled;
    QElapsedTimer m_dwStart;
    int m_nTimer = 0;
    bool m_bClosed = false;
};
