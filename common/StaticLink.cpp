/*
 * Checks links, opens them and draws a label as one. A left-button release reaches OnLButtonUp,
 * which passes m_strLink to OpenLink; ShellOpenDocument runs there once IsOpenableLink has
 * accepted the scheme. Success sets m_bVisited, from which ApplyColour picks the text colour.
 */
#include "common/StaticLink.h"

#include "common/FileHelpers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QMouseEvent>
#include <QPalette>
#include <QUrl>

namespace
{
const QColor kLinkColour(0, 0, 255);
const QColor kVisitedColour(128, 0, 128);
} // namespace

bool IsOpenableLink(const QString& link)
{
    // Strict mode refuses a malformed address that Qt's tolerant default would try to repair.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("file") || scheme == QLatin1String("mailto");
}

bool OpenLink(const QString& link, QString& error)
{
    error.clear();
    if (!IsOpenableLink(link))
    {
        error = QStringLiteral("The link \"%1\" cannot be opened: only http, https, file and "
                               "mailto links are opened.")
                    .arg(link);
        return false;
    }
    return ShellOpenDocument(link.trimmed(), error);
}

CStaticLink::CStaticLink(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    ApplyColour();
}

void CStaticLink::ApplyColour()
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, m_bVisited ? kVisitedColour : kLinkColour);
    setPalette(colours);
}

void CStaticLink::OnLButtonUp()
{
    QString error;
    bool bOpened = false;
    {
        // The inner scope ends the wait cursor before a message box can appear.
        CWaitCursor wait;
        bOpened = OpenLink(m_strLink, error);
    }
    if (!bOpened)
    {
        AfxMessageBox(error, MB_ICONERROR);
        return;
    }
    m_bVisited = true;
    ApplyColour();
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that took the press, wherever the mouse is by then;
    // dragging off the label before letting go thus cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OnLButtonUp();
    QLabel::mouseReleaseEvent(event);
}
