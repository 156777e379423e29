/*
 * Puts a LOGFONT interface over QFontDialog. The record behind m_cf.lpLogFont is the shared state:
 * DoModal takes the initial font from it, writes the choice back on IDOK, and the getters read it.
 * A cancelled run leaves it unchanged.
 */
#include "platform/ui/FontDialog.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QFontDialog>

#include <cmath>

CFontDialog::CFontDialog(const LOGFONT* lplfInitial, unsigned dwFlags, QWidget* pParentWnd)
    : m_pParentWnd(pParentWnd)
{
    m_cf.lpLogFont = &m_lf;
    m_cf.Flags = dwFlags;
    if (lplfInitial)
    {
        // Copied, so the caller's record need not outlive the constructor.
        m_lf = *lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
}

CFontDialog::~CFontDialog() = default;

bool CFontDialog::OnInitDialog()
{
    return true;
}

int CFontDialog::DoModal()
{
    // Widgets need a QApplication; without one the call counts as cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;
    QWidget* parent = m_pParentWnd ? m_pParentWnd : QApplication::activeWindow();
    QFontDialog dialog(parent);
    if (m_cf.Flags & CF_FIXEDPITCHONLY)
        dialog.setOption(QFontDialog::MonospacedFonts);
    if (m_cf.Flags & CF_SCALABLEONLY)
        dialog.setOption(QFontDialog::ScalableFonts);
    if ((m_cf.Flags & CF_INITTOLOGFONTSTRUCT) && m_cf.lpLogFont)
        dialog.setCurrentFont(LogFontToQFont(*m_cf.lpLogFont));
    m_dialog = &dialog;
    // Runs after the options and font are set, so a subclass can override them, and before
    // windowTitle() is read below, so its caption reaches the modal call.
    OnInitDialog();

    const int result =
        ui::RunDialogModal(dialog, QStringLiteral("FontDialog"), dialog.windowTitle());
    if (result == IDOK && m_cf.lpLogFont)
    {
        const QFont chosen = dialog.currentFont();
        *m_cf.lpLogFont = QFontToLogFont(chosen);
        // Stored in tenths: 10.5 points becomes 105. An initial font does not set this field.
        m_cf.iPointSize = static_cast<int>(std::lround(chosen.pointSizeF() * 10));
    }
    m_dialog = nullptr;
    return result == IDOK ? IDOK : IDCANCEL;
}

void CFontDialog::GetCurrentFont(LOGFONT* lplf) const
{
    if (lplf && m_cf.lpLogFont)
        *lplf = *m_cf.lpLogFont;
}

QString CFontDialog::GetFaceName() const
{
    return m_cf.lpLogFont ? GetLogFontFaceName(*m_cf.lpLogFont) : QString();
}

int CFontDialog::GetSize() const
{
    return m_cf.iPointSize;
}

int CFontDialog::GetWeight() const
{
    return m_cf.lpLogFont ? m_cf.lpLogFont->lfWeight : 0;
}

bool CFontDialog::IsBold() const
{
    // Any weight from semibold up counts, not just FW_BOLD.
    return GetWeight() >= FW_SEMIBOLD;
}

bool CFontDialog::IsItalic() const
{
    return m_cf.lpLogFont && m_cf.lpLogFont->lfItalic;
}

bool CFontDialog::IsUnderline() const
{
    return m_cf.lpLogFont && m_cf.lpLogFont->lfUnderline;
}

bool CFontDialog::IsStrikeOut() const
{
    return m_cf.lpLogFont && m_cf.lpLogFont->lfStrikeOut;
}

void CFontDialog::SetWindowText(const QString& text)
{
    // Outside DoModal the text is dropped, not kept for the next run.
    if (m_dialog)
        m_dialog->setWindowTitle(text);
}

QString CFontDialog::GetWindowText() const
{
    return m_dialog ? m_dialog->windowTitle() : QString();
}

QFontDialog* CFontDialog::GetDialog() const
{
    return m_dialog.data();
}
