#include "explorer/SearchProgressDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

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
    if (owner)
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    m_dwStart.start();
    m_nTimer = startTimer(1000);
    show();
    m_bStop = 0;
}

CSearchProgressDlg::~CSearchProgressDlg()
{
    Close();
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
