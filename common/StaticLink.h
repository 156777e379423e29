// CStaticLink: a static text that looks and acts like a link: blue and
// underlined, a hand cursor over it, opened on a click, purple once it was
// opened. Beside it, how the program opens every link (the help commands,
// the links of task dialogs, published results): through the program the
// desktop registers for the link's scheme, for the four schemes a link may
// use here (http, https, file, mailto). Any other link, or a text that is
// no address, is refused with a message and starts nothing, and so is a
// file: link to a program (an executable or a script): a link from a file,
// a server or someone else's settings opens a document and never runs one.
//
// UI thread only; nothing throws.
#pragma once

#include <QLabel>
#include <QString>

// True for an address with the scheme http, https, file or mailto (in any
// letter case).
bool IsOpenableLink(const QString& link);

// Opens the link with the program the desktop registers for its scheme;
// false with the reason in error when the link is refused or the desktop
// could not open it.
bool OpenLink(const QString& link, QString& error);

class CStaticLink : public QLabel
{
public:
    explicit CStaticLink(QWidget* parent = nullptr);

    // What a click opens; set by the owner before the control is shown.
    QString m_strLink;
    // The link was opened once; the text turns purple.
    bool m_bVisited = false;

    // The click: opens m_strLink under a wait cursor; a failure is shown in
    // a message box with the error icon and leaves the link unvisited.
    void OnLButtonUp();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Blue, or purple once visited.
    void ApplyColour();
};
