/*
 * Moves the caret of the active pane to a wanted line and selects it, for a text control or a
 * grid. OnGoTo asks m_finder for the pane on each press, reads the box and hands over to
 * GoToTextLine or GoToGridRow. Both work out the wanted line from the typed number, m_bPrevious
 * and m_bStepMode, then pass it through FitLine. FitLine rewrites the box, which runs
 * OnLineNumberChange and so sets the mode for the next press.
 */
#include "dialogs/GoToLineDlg.h"

#include "dialogs/GoToGridDlg.h"
#include "platform/ui/RichEditCuts.h"
#include "results/GridFacts.h"
#include "results/MSHFlexGrid.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Ten characters are enough for 2147483647, the largest number the box has to take.
constexpr int kMaxLineChars = 10;

QString LineColText(long nLine, long nCol)
{
    return QStringLiteral("Ln %1, Col %2").arg(nLine).arg(nCol);
}
} // namespace

CGoToLineDlg::CGoToLineDlg(QWidget* pMainWnd, TargetFinder finder)
    : QDialog(pMainWnd), m_finder(std::move(finder))
{
    // Closing deletes the object, so it must be created with new, and a pointer kept to it is dead
    // after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Go To"));
    auto* label = new QLabel(QStringLiteral("&Line number:"), this);
    m_pLineEdit = new QLineEdit(this);
    m_pLineEdit->setMaxLength(kMaxLineChars);
    label->setBuddy(m_pLineEdit);
    m_pGoTo = new QPushButton(QStringLiteral("&Go To"), this);
    m_pGoTo->setDefault(true);
    m_pPrevious = new QPushButton(QStringLiteral("&Previous"), this);
    m_pPrevious->setEnabled(false);
    m_pClose = new QPushButton(QStringLiteral("Close"), this);

    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(m_pLineEdit);
    left->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pGoTo);
    buttons->addWidget(m_pPrevious);
    buttons->addWidget(m_pClose);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);

    connect(m_pLineEdit, &QLineEdit::textChanged, this, [this] { OnLineNumberChange(); });
    connect(m_pGoTo, &QPushButton::clicked, this, [this] { OnGoTo(); });
    connect(m_pPrevious, &QPushButton::clicked, this, [this] { OnPrevious(); });
    connect(m_pClose, &QPushButton::clicked, this, [this] { close(); });
}

void CGoToLineDlg::ShowCentred()
{
    adjustSize();
    if (QWidget* main = parentWidget())
    {
        QRect box = geometry();
        box.moveCenter(main->geometry().center());
        move(box.topLeft());
    }
    show();
    raise();
    activateWindow();
    // Filled here directly, so the box is right even if the window system activates the dialog
    // later or not at all.
    OnActivate();
}

void CGoToLineDlg::keyPressEvent(QKeyEvent* event)
{
    // Esc closes the dialog, as Close does, rather than only hiding it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
    {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CGoToLineDlg::event(QEvent* event)
{
    // Esc belongs to the dialog, before any shortcut of the main window
    // that would take it for the active query window.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
    {
        // Once the override is accepted, Qt delivers Esc as an ordinary key press, and
        // keyPressEvent then closes the dialog.
        event->accept();
        return true;
    }
    return QDialog::event(event);
}

void CGoToLineDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange also arrives when the dialog loses activation; the box is refilled only on
    // gaining it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        OnActivate();
}

void CGoToLineDlg::EnableControls(bool bEnable)
{
    m_pLineEdit->setEnabled(bEnable);
    m_pGoTo->setEnabled(bEnable);
    // Filled in for a pane, the box and both buttons go together: Previous
    // steps up from the caret's line whatever the box holds.
    m_pPrevious->setEnabled(bEnable);
}

void CGoToLineDlg::SetBoxText(const QString& text)
{
    m_pLineEdit->setText(text);
    m_pLineEdit->selectAll();
}

void CGoToLineDlg::OnActivate()
{
    try
    {
        const GoToLineTarget target = m_finder ? m_finder() : GoToLineTarget();
        QString text;
        bool bEnable = false;
        if (target.pGrid)
        {
            // Row 0 of the grid is the heading, so two rows mean a single data row: the box shows
            // 1 and stays disabled, as there is nowhere to go.
            if (!target.bGridHasRows)
                text = QStringLiteral("0");
            else if (target.pGrid->GetRows() == 2)
                text = QStringLiteral("1");
            else
            {
                text = QString::number(target.pGrid->GetRow());
                bEnable = true;
            }
        }
        else if (target.edit.IsWindow())
        {
            // LineFromChar(-1) gives the caret's line counted from 0, while the box counts from 1.
            text = QString::number(target.edit.LineFromChar(-1) + 1);
            bEnable = true;
        }
        // The text must be set before the controls are enabled: a changed text runs
        // OnLineNumberChange, which disables Previous for a filled box, and EnableControls then
        // sets it again.
        SetBoxText(text);
        EnableControls(bEnable);
        if (bEnable)
            m_pLineEdit->setFocus();
        else
            m_pClose->setFocus();
    }
    catch (...)
    {
        // Filling the box is a convenience; the buttons find their pane
        // again when pressed.
    }
}

void CGoToLineDlg::OnLineNumberChange()
{
    m_strLine = m_pLineEdit->text();
    const bool bEmpty = m_strLine.trimmed().isEmpty();
    // An empty box means step mode: Go To turns into Next, and Previous is available as long as
    // the box itself is enabled.
    m_bStepMode = bEmpty ? 1 : 0;
    m_pGoTo->setText(bEmpty ? QStringLiteral("&Next") : QStringLiteral("&Go To"));
    m_pPrevious->setEnabled(bEmpty && m_pLineEdit->isEnabled());
}

void CGoToLineDlg::OnPrevious()
{
    // The flag is up only during this call. It is tested before m_bStepMode, so Previous steps
    // back whatever the box holds.
    m_bPrevious = 1;
    OnGoTo();
    m_bPrevious = 0;
}

long CGoToLineDlg::FitLine(long nWanted, long nLast)
{
    // With 50 lines, 80 becomes 50 and the box shows 50 selected, so typing replaces it. A
    // negative number also ends at the last line.
    if (nWanted > nLast || nWanted < 0)
    {
        SetBoxText(QString::number(nLast));
        return nLast;
    }
    if (nWanted == 0)
    {
        SetBoxText(QStringLiteral("1"));
        return 1;
    }
    // Empty, the box steps on from the line just reached.
    m_pLineEdit->clear();
    return nWanted;
}

void CGoToLineDlg::OnGoTo()
{
    m_strLine = m_pLineEdit->text().trimmed();
    const long nTyped = CGoToGridDlg::ParseGridNumber(m_strLine);
    const GoToLineTarget target = m_finder ? m_finder() : GoToLineTarget();
    if (target.pGrid)
        GoToGridRow(target, nTyped);
    else if (target.edit.IsWindow())
        GoToTextLine(target, nTyped);
    // Focus returns to the box, so Enter, which presses the default button, can repeat the step.
    if (m_pLineEdit->isEnabled())
        m_pLineEdit->setFocus();
}

void CGoToLineDlg::GoToTextLine(const GoToLineTarget& target, long nTyped)
{
    CRichEditCtrl edit = target.edit;
    const long nLines = edit.GetLineCount();
    const long nCaretLine = edit.LineFromChar(-1);
    long nWanted = nTyped;
    // The caret line counts from 0 and nWanted from 1. On the fifth line nCaretLine is 4: Previous
    // wants 4 and Next wants 6. On the first line Previous gives 0, which FitLine turns into 1.
    if (m_bPrevious)
        nWanted = nCaretLine;
    else if (m_bStepMode)
        nWanted = nCaretLine + 2;
    // The mode flags must be read before this call, since FitLine changes the box and with it
    // m_bStepMode. Next on the last line puts its number in the box, which ends step mode.
    nWanted = FitLine(nWanted, nLines);
    const long nStart = edit.LineIndex(static_cast<int>(nWanted - 1));
    // LineLength takes a character position, not a line number, hence nStart.
    const long nLength = edit.LineLength(static_cast<int>(nStart));
    // An empty line shows as selected by its line end. The line's length
    // counts characters of the text, not the cuts a long line is shown with.
    edit.SetSel(nStart, EndPositionFromTextIndex(edit, TextIndexFromPosition(edit, nStart) +
                                                           (nLength > 0 ? nLength : 1)));
    if (target.showLineCol)
        target.showLineCol(LineColText(nWanted, nLength + 1));
}

void CGoToLineDlg::GoToGridRow(const GoToLineTarget& target, long nTyped)
{
    CMSHFlexGrid* pGrid = target.pGrid;
    try
    {
        // Rows count the heading, so 11 rows give data rows 1 to 10.
        const long nLast = pGrid->GetRows() - 1;
        const long nCurrent = pGrid->GetRow();
        long nWanted = nTyped;
        if (m_bPrevious)
            nWanted = nCurrent - 1;
        else if (m_bStepMode)
            nWanted = nCurrent + 1;
        nWanted = FitLine(nWanted, nLast);
        // A row already in view is not scrolled, which keeps the grid from jumping at each step.
        if (!pGrid->GetRowIsVisible(nWanted))
            pGrid->SetTopRow(nWanted);
        // Row and column set the starting cell first; RowSel and ColSel then stretch the selection
        // over the whole row.
        pGrid->SetRow(nWanted);
        pGrid->SetCol();
        pGrid->SetRowSel(nWanted);
        pGrid->SetColSel(pGrid->GetCols() - 1);
        if (!target.showLineCol)
            return;
        // Without an isRowFetched function the row counts as fetched. For a row not yet fetched
        // the position pane gets an empty text.
        const bool bFetched = !target.isRowFetched || target.isRowFetched(nWanted);
        target.showLineCol(bFetched ? LineColText(nWanted, pGrid->GetCol()) : QString());
    }
    catch (...)
    {
        // A grid that refuses a call stays as it was; there is nothing the
        // user could do about it here.
    }
}
