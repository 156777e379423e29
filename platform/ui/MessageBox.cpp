/*
 * Turns the MB_* type bits into a QMessageBox and the button clicked back into an ID* answer.
 * MessageBox packs its arguments into a request for ui::RunModal, which either lets an installed
 * answerer reply or calls back into ShowMessageBox. Under an answerer, therefore, no box is built
 * and no owner is looked up. ShowMessageBox keeps each button paired with its ID, and that list
 * serves the default button, the escape button and the answer.
 */
#include "platform/ui/MessageBox.h"

#include "platform/ui/Modal.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace
{
struct ButtonSpec
{
    QMessageBox::StandardButton standard; // NoButton: a button with the text below
    const char* text;
    int nID;
};

// The order matters, as the default button bits count along it. An unlisted set such as 7 gets a
// lone OK, so the list is never empty and ShowMessageBox may index its first element.
std::vector<ButtonSpec> ButtonsOf(UINT nType)
{
    switch (nType & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, nullptr, IDOK}, {QMessageBox::Cancel, nullptr, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, nullptr, IDABORT},
                {QMessageBox::Retry, nullptr, IDRETRY},
                {QMessageBox::Ignore, nullptr, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, nullptr, IDYES},
                {QMessageBox::No, nullptr, IDNO},
                {QMessageBox::Cancel, nullptr, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, nullptr, IDYES}, {QMessageBox::No, nullptr, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, nullptr, IDRETRY}, {QMessageBox::Cancel, nullptr, IDCANCEL}};
    case MB_CANCELTRYCONTINUE:
        return {{QMessageBox::Cancel, nullptr, IDCANCEL},
                {QMessageBox::NoButton, "&Try Again", IDTRYAGAIN},
                {QMessageBox::NoButton, "&Continue", IDCONTINUE}};
    default:
        return {{QMessageBox::Ok, nullptr, IDOK}};
    }
}

// The icon bits are compared as one number, not tested singly: 0x30 is the warning, though it
// holds the bits of both 0x10 and 0x20.
QMessageBox::Icon IconOf(UINT nType)
{
    switch (nType & MB_ICONMASK)
    {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Keeps the arrow over the box while a wait cursor is in force.
class ArrowCursorScope
{
public:
    ArrowCursorScope() : m_bPushed(QApplication::overrideCursor() != nullptr)
    {
        if (m_bPushed)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowCursorScope()
    {
        if (m_bPushed)
            QApplication::restoreOverrideCursor();
    }
    ArrowCursorScope(const ArrowCursorScope&) = delete;
    ArrowCursorScope& operator=(const ArrowCursorScope&) = delete;

private:
    // Remembered from construction, so that the destructor pops only the arrow pushed here and
    // never the caller's wait cursor.
    bool m_bPushed;
};

int ShowMessageBox(QWidget* pOwner, const QString& text, const QString& caption, UINT nType)
{
    QMessageBox box(IconOf(nType), caption, text, QMessageBox::NoButton, pOwner);
    box.setWindowModality(Qt::ApplicationModal);
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (const ButtonSpec& spec : ButtonsOf(nType))
    {
        QAbstractButton* button =
            spec.standard != QMessageBox::NoButton
                ? box.addButton(spec.standard)
                : box.addButton(QString::fromUtf8(spec.text), QMessageBox::AcceptRole);
        buttons.emplace_back(button, spec.nID);
    }
    // The bits hold an index from 0: MB_DEFBUTTON3 is 0x200, shifted to 2, the third button. In a
    // Yes/No box 2 is past the end, so Yes becomes the default.
    const size_t nDefault = (nType & MB_DEFMASK) >> 8;
    if (auto* button =
            qobject_cast<QPushButton*>(buttons[nDefault < buttons.size() ? nDefault : 0].first))
        box.setDefaultButton(button);
    for (const auto& [button, nID] : buttons)
        if (nID == IDCANCEL || buttons.size() == 1)
            box.setEscapeButton(button);

    ArrowCursorScope arrow;
    box.exec();
    // Matched by pointer, since Try Again and Continue have no standard button value to tell them
    // apart.
    for (const auto& [button, nID] : buttons)
        if (box.clickedButton() == button)
            return nID;
    return buttons.size() == 1 ? buttons.front().second : IDCANCEL;
}
} // namespace

int MessageBox(QWidget* pOwner, const QString& text, const QString& caption, UINT nType)
{
    ui::ModalRequest request;
    request.kind = QStringLiteral("MessageBox");
    request.text = text;
    request.caption = caption;
    request.type = nType;
    return ui::RunModal(
        request,
        [&] { return ShowMessageBox(pOwner ? pOwner : AfxGetSafeOwner(), text, caption, nType); });
}

QWidget* AfxGetSafeOwner(QWidget* parent)
{
    if (parent)
        return parent->window();
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // The main window object may have no widget yet, in which case the answer is null.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd)
        if (QWidget* main = app->m_pMainWnd->GetSafeWidget())
            return main->window();
    return nullptr;
}
