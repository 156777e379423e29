/*
 * Shows the full text of one grid cell in a modal dialog and walks up or down that cell's column.
 * DoModal has OnInitDialog take the grid's current cell as the start; each step then changes
 * m_nRow, refills the visible text and moves the grid's current row along. m_bWrap picks which of
 * two stacked text widgets shows, while the other is kept hidden and, after a switch, empty. The
 * wrap setting is read from the profile on construction and written back on destruction.
 */
#include "results/GridViewContentsDlg.h"

#include "platform/registry/Profile.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"
#include "results/ContentsText.h"
#include "results/GridClipboard.h"
#include "results/LongCellText.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultViewHost.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

namespace
{
const QString kGridSection = QStringLiteral("Grid");
const QString kWrapValue = QStringLiteral("Wrap contents");

CContentsText* MakeContentsEdit(QWidget* parent, bool bWrap)
{
    auto* edit = new CContentsText(parent);
    edit->setLineWrapMode(bWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Read-only text takes no keys by default: the caret, selection and
    // copy keys still work.
    edit->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Makes Qt emit customContextMenuRequested in place of its built-in menu, so the constructor
    // can attach the dialog's own.
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    return edit;
}
} // namespace

CGridViewContentsDlg::CGridViewContentsDlg(QWidget* parent, CResultViewHost* pFrame)
    : QDialog(parent), m_pFrame(pFrame)
{
    m_strTemplateCaption = QStringLiteral("View Contents");
    setWindowTitle(m_strTemplateCaption);
    m_bWrap = GetProfileInt(kGridSection, kWrapValue, 0) != 0 ? 1 : 0;

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Field value:"), this);
    layout->addWidget(label);
    // The two texts share one place; one of them shows.
    auto* texts = new QGridLayout();
    m_editPlain = MakeContentsEdit(this, false);
    m_editWrapped = MakeContentsEdit(this, true);
    texts->addWidget(m_editPlain, 0, 0);
    texts->addWidget(m_editWrapped, 0, 0);
    m_editWrapped->hide();
    label->setBuddy(m_editPlain);
    layout->addLayout(texts, 1);

    auto* row = new QHBoxLayout();
    m_btnNext = new QPushButton(QStringLiteral("&Next"), this);
    m_btnPrevious = new QPushButton(QStringLiteral("&Previous"), this);
    m_checkWrap = new QCheckBox(QStringLiteral("&Word wrap"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would press the
    // focused one. With this off, Enter closes the dialog even while Next or Previous has the
    // focus.
    for (QPushButton* button : {m_btnNext, m_btnPrevious, close})
        button->setAutoDefault(false);
    close->setDefault(true);
    row->addWidget(m_btnNext);
    row->addWidget(m_btnPrevious);
    row->addWidget(m_checkWrap);
    row->addStretch(1);
    row->addWidget(close);
    layout->addLayout(row);
    resize(560, 360);

    connect(m_btnNext, &QPushButton::clicked, this, [this] { OnNextOrPrevious(1); });
    connect(m_btnPrevious, &QPushButton::clicked, this, [this] { OnNextOrPrevious(-1); });
    // A setChecked call does not emit clicked, so code that sets the box must call OnWordWrap
    // itself, as OnInitDialog does.
    connect(m_checkWrap, &QCheckBox::clicked, this, [this] { OnWordWrap(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    for (CContentsText* edit : {m_editPlain, m_editWrapped})
        connect(edit, &QWidget::customContextMenuRequested, this,
                [this, edit](const QPoint& pos)
                {
                    // The menu is a child of the dialog and would otherwise pile up there at each
                    // right click. It can go once exec returns, since the chosen action has run by
                    // then. The position is mapped from the viewport because scroll areas report
                    // it in viewport coordinates.
                    std::unique_ptr<QMenu> menu(CreateEditMenu());
                    menu->exec(edit->viewport()->mapToGlobal(pos));
                });
}

CGridViewContentsDlg::~CGridViewContentsDlg()
{
    // The check box is still alive here: Qt deletes child widgets in the base class destructor,
    // after this body.
    m_bWrap = m_checkWrap->isChecked() ? 1 : 0;
    WriteProfileInt(kGridSection, kWrapValue, m_bWrap);
}

int CGridViewContentsDlg::DoModal()
{
    // Must come before windowTitle() is read below, because it puts the column heading into the
    // title.
    OnInitDialog();
    return ui::RunDialogModal(*this, QStringLiteral("CGridViewContentsDlg"), windowTitle());
}

void CGridViewContentsDlg::OnInitDialog()
{
    // Set before OnWordWrap runs, which reads m_bWrap back from the box and would otherwise lose
    // the stored setting.
    m_checkWrap->setChecked(m_bWrap != 0);
    if (!m_pGrid)
        return;
    // The column stays fixed while the dialog is open; Next and Previous change only m_nRow.
    m_nCol = static_cast<int>(m_pGrid->GetCol());
    m_nRow = static_cast<int>(m_pGrid->GetRow());
    try
    {
        const QString caption = m_pGrid->GetTextMatrix(0, m_nCol);
        setWindowTitle(caption + QStringLiteral(" - ") + m_strTemplateCaption);
    }
    catch (...)
    {
        // A column the grid no longer has keeps the plain caption.
    }
    OnWordWrap();
    UpdateButtons();
}

// Needs a non-null m_pGrid, which the callers check first.
QString CGridViewContentsDlg::CellText(long row) const
{
    try
    {
        return FullCellText(m_pGrid->Facts(), m_pGrid->GetTextMatrix(row, m_nCol));
    }
    catch (...)
    {
        // A cell beyond the grid (rows gone meanwhile) shows nothing.
        return QString();
    }
}

CContentsText* CGridViewContentsDlg::VisibleEdit() const
{
    return m_bWrap ? m_editWrapped : m_editPlain;
}

QWidget* CGridViewContentsDlg::Control(int nID) const
{
    switch (nID)
    {
    case IDC_CONTENTS_PLAIN:
        return m_editPlain;
    case IDC_CONTENTS_WRAPPED:
        return m_editWrapped;
    case IDC_CONTENTS_NEXT:
        return m_btnNext;
    case IDC_CONTENTS_PREVIOUS:
        return m_btnPrevious;
    case IDC_CONTENTS_WORD_WRAP:
        return m_checkWrap;
    default:
        return nullptr;
    }
}

// Brings the grid to m_nRow, then offers only the steps that stay within the data rows. Row 0
// holds the headings, so row 1 is the first stop. With GetRows() at 5 the last row is 4: 4 + 1
// equals 5 and Next is disabled. Callers make sure that m_pGrid is set.
void CGridViewContentsDlg::UpdateButtons()
{
    // No row number plus one gives -1, so a failed read below leaves Next enabled.
    long nRows = -1;
    try
    {
        if (!m_pGrid->GetRowIsVisible(m_nRow))
            m_pGrid->SetTopRow(m_nRow);
        m_pGrid->SetRow(m_nRow);
        nRows = m_pGrid->GetRows();
    }
    catch (...)
    {
        // Rows then count as unknown: Next stays offered.
    }
    const bool bNext = m_nRow + 1 != nRows;
    const bool bPrevious = m_nRow != 1;
    m_btnNext->setEnabled(bNext);
    m_btnPrevious->setEnabled(bPrevious);
    if (!bNext)
        m_btnPrevious->setFocus();
    else if (!bPrevious)
        m_btnNext->setFocus();
}

void CGridViewContentsDlg::OnWordWrap()
{
    CWaitCursor wait;
    // Updated before VisibleEdit, which chooses the widget by m_bWrap.
    m_bWrap = m_checkWrap->isChecked() ? 1 : 0;
    CContentsText* shown = VisibleEdit();
    CContentsText* hidden = m_bWrap ? m_editPlain : m_editWrapped;
    // Read from the grid again, as the widget now coming up was emptied when it was last hidden.
    shown->SetValue(m_pGrid ? CellText(m_nRow) : QString());
    shown->show();
    shown->raise();
    hidden->hide();
    hidden->SetValue(QString());
    shown->update();
}

void CGridViewContentsDlg::OnNextOrPrevious(int nStep)
{
    if (!m_pGrid)
        return;
    CWaitCursor wait;
    // There is no bounds check here: the disabled buttons hold the row in range, and a row the
    // grid cannot deliver shows as empty text.
    m_nRow += nStep;
    CContentsText* shown = VisibleEdit();
    shown->SetValue(CellText(m_nRow));
    // A long unwrapped line may have been scrolled sideways; the next value starts at its left
    // edge.
    shown->horizontalScrollBar()->setValue(0);
    UpdateButtons();
    // Comes after UpdateButtons, which moves the grid's current row, so GetRow reports the new
    // position.
    if (m_pFrame)
        m_pFrame->ShowLineColumn(
            QStringLiteral("Ln %1, Col %2").arg(m_pGrid->GetRow()).arg(m_pGrid->GetCol()));
}

// The caller deletes the returned menu. Copy and Select All are enabled by the state of the text
// at this moment, so a menu is built for each opening. The editing commands stay disabled because
// the text is read-only.
QMenu* CGridViewContentsDlg::CreateEditMenu()
{
    CContentsText* shown = VisibleEdit();
    auto* menu = new QMenu(QStringLiteral("Rich Edit CM"), this);
    auto add = [menu](const QString& text, bool bEnabled)
    {
        QAction* action = menu->addAction(text);
        action->setEnabled(bEnabled);
        return action;
    };
    add(QStringLiteral("&Undo"), false);
    menu->addSeparator();
    add(QStringLiteral("Cu&t"), false);
    QAction* copy = add(QStringLiteral("&Copy"), shown->textCursor().hasSelection());
    add(QStringLiteral("&Paste"), false);
    add(QStringLiteral("&Delete"), false);
    menu->addSeparator();
    QAction* selectAll = add(QStringLiteral("Select &All"), !shown->document()->isEmpty());
    connect(copy, &QAction::triggered, shown, [shown] { shown->CopyText(); });
    connect(selectAll, &QAction::triggered, shown, [shown] { shown->SelectAllText(); });
    return menu;
}
