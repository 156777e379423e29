#include "explorer/SearchProgressDlg.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>

CSearchProgressDlg::CSearchProgressDlg(QWidget* owner, QWidget* disable)
    : QDialog(nullptr, Qt::Tool), m_pDisabled(disable)
{
    // A window of its own, not a child of the owner: a disabled owner would
    // disable its child windows too, Stop with them.
    setWindowTitle(QStringLiteral("Searching Object Explorer..."));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_staticElapsed = new QLabel(QStringLiteral("Elapsed time: Calculating..."), this);
    m_buttonStop = new QPushButton(QStringLiteral("&Stop"), this);
    layout->addWidget(m_staticElapsed);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_buttonStop);
    layout->addLayout(row);
    connect(m_buttonStop, &QPushButton::clicked, this, [this] { OnStop(); });
    if (m_pDisabled)
        m_pDisabled->setEnabled(false);
    // Sized by its layout first: centred by a size it does not have yet,
    // a window over a narrow pane landed partly off the screen.
    adjustSize();
    QRect available;
    QRect over;
    if (owner)
    {
        over = QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
        const QScreen* screen =
            owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
        available = screen ? screen->availableGeometry() : QRect();
        move(PlaceWithin(available, over, size()));
    }
    m_dwStart.start();
    m_nTimer = startTimer(1000);
    show();
    // Once shown the frame is known too; it must fit as well.
    if (owner && !available.isEmpty() && !available.contains(frameGeometry()))
        move(PlaceWithin(available, over, frameGeometry().size()));
    m_bStop = 0;
}

CSearchProgressDlg::~CSearchProgressDlg()
{
    Close();
}

QPoint CSearchProgressDlg::PlaceWithin(const QRect& available, const QRect& over, QSize size)
{
    QPoint at(over.x() + (over.width() - size.width()) / 2,
              over.y() + (over.height() - size.height()) / 2);
    if (available.isEmpty())
        return at;
    // The right and bottom edges first, so a window larger than the screen
    // keeps its top left corner (and its title bar) on it.
    at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - size.width())));
    at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - size.height())));
    return at;
}

QString CSearchProgressDlg::ElapsedText(qint64 nMilliseconds)
{
    const qint64 nSeconds = nMilliseconds / 1000;
    return QString::asprintf("Elapsed time: %02d:%02d:%02d", int(nSeconds / 3600 % 24),
                             int(nSeconds / 60 % 60), int(nSeconds % 60));
}

void CSearchProgressDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_nTimer)
    {
        QDialog::timerEvent(event);
        return;
    }
    m_staticElapsed->setText(ElapsedText(m_dwStart.elapsed()));
}

void CSearchProgressDlg::reject()
{
    OnStop();
}

void CSearchProgressDlg::OnStop()
{
    m_bStop = 1;
    m_buttonStop->setEnabled(false);
    m_staticElapsed->setText(QStringLiteral("Stopping..."));
    hide();
}

void CSearchProgressDlg::Close()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    if (m_pDisabled)
        m_pDisabled->setEnabled(true);
    if (m_nTimer)
        killTimer(m_nTimer);
    m_nTimer = 0;
    hide();
}
