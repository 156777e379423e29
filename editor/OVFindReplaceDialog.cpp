/*
 * Runs a modeless Find or Replace dialog that does no searching itself. A caller constructs it,
 * calls Create to build the controls and load the saved settings, then ShowAndActivate. A request
 * button goes through Ask, which hands the dialog to its CFindReplaceOwner, and the getters give
 * the texts and options chosen. Closing sends a last Terminating request, saves the histories and
 * options through OnDestroy and deletes the dialog. Whether anything is saved hangs on
 * g_bFindReplaceUsed, which the dialogs share.
 */
#include "editor/OVFindReplaceDialog.h"

#include "common/ComboHistory.h"
#include "platform/registry/Profile.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

// While this is zero, UpdateHistory does nothing and closing a dialog leaves the stored histories
// and options untouched. OnDestroy sets it back to zero after saving.
int g_bFindReplaceUsed = 0;

RichEditFindState& GetRichEditFindState()
{
    static RichEditFindState state;
    return state;
}

namespace
{
QComboBox* MakeHistoryCombo(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    // Entries go in only after a search, by the history's own rules.
    MakeHistoryComboBox(combo);
    combo->setMinimumContentsLength(28);
    combo->setDuplicatesEnabled(true);
    return combo;
}

void FillCombo(QComboBox* combo, const QString& history, const QString& text)
{
    // history must be the same entry name that OnDestroy saves under, "Find" or "Replace".
    LoadComboHistoryFromProfile(history, combo, QString::fromLatin1(kFindSection));
    if (!text.isEmpty())
        combo->setEditText(text);
    else if (combo->count() > 0)
        combo->setCurrentIndex(0);
    else
        combo->setEditText(QString());
    combo->lineEdit()->selectAll();
}
} // namespace

COVFindReplaceDialog::COVFindReplaceDialog()
{
    // Closing deletes the object, so it must be created with new, and plain pointers to it are
    // stale afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // Which window the keys come from when the dialog takes them: the
    // scope of Replace follows the editor only when they come from the
    // main window.
    m_pActivatedFrom = QGuiApplication::focusWindow();
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* pWindow)
            {
                // Focus reaching the dialog itself keeps the window it came from. Going from the
                // main window to the dialog thus remembers the main window, but going by way of
                // another program passes through a null focus window and remembers null.
                if (!pWindow || pWindow != windowHandle())
                    m_pActivatedFrom = pWindow;
            });
}

COVFindReplaceDialog::~COVFindReplaceDialog()
{
    // The owner's widget going takes the dialog with it; the histories are
    // kept as they are when the dialog is closed.
    OnDestroy();
}

void COVFindReplaceDialog::BuildControls()
{
    // m_bFindOnly must be set by now. Both kinds of dialog get the full set of controls and hide
    // what they do not use, so the getters can read them without null checks once Create has
    // succeeded.
    setWindowTitle(m_bFindOnly ? QStringLiteral("Find") : QStringLiteral("Replace"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Fi&nd what:"), this), 0, 0);
    m_pFindCombo = MakeHistoryCombo(this);
    grid->addWidget(m_pFindCombo, 0, 1);
    m_pReplaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
    m_pReplaceCombo = MakeHistoryCombo(this);
    grid->addWidget(m_pReplaceLabel, 1, 0);
    grid->addWidget(m_pReplaceCombo, 1, 1);
    qobject_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget())->setBuddy(m_pFindCombo);
    m_pReplaceLabel->setBuddy(m_pReplaceCombo);

    m_pWholeWord = new QCheckBox(QStringLiteral("Match &whole word"), this);
    m_pMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_pWholeWord);
    checks->addWidget(m_pMatchCase);

    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    // Radio buttons exclude each other within one parent. With the group boxes as parents,
    // choosing a direction leaves the scope alone.
    m_pUp = new QRadioButton(QStringLiteral("&Up"), direction);
    m_pDown = new QRadioButton(QStringLiteral("&Down"), direction);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_pUp);
    directionLayout->addWidget(m_pDown);

    auto* scope = new QGroupBox(QStringLiteral("Search in"), this);
    m_pActiveDocument = new QRadioButton(QStringLiteral("Ac&tive document"), scope);
    m_pSelection = new QRadioButton(QStringLiteral("&Selection"), scope);
    auto* scopeLayout = new QVBoxLayout(scope);
    scopeLayout->addWidget(m_pActiveDocument);
    scopeLayout->addWidget(m_pSelection);

    auto* options = new QHBoxLayout;
    options->addLayout(checks);
    options->addWidget(direction);
    options->addWidget(scope);

    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(options);
    left->addStretch();

    m_pFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    m_pFindNext->setDefault(true);
    m_pReplace = new QPushButton(QStringLiteral("&Replace"), this);
    m_pReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    m_pClose = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_pFindNext, m_pReplace, m_pReplaceAll, m_pClose})
        buttons->addWidget(button);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);

    // The Find dialog has no replace text or scope, the Replace dialog no
    // direction: it always searches down.
    m_pReplaceLabel->setVisible(!m_bFindOnly);
    m_pReplaceCombo->setVisible(!m_bFindOnly);
    m_pReplace->setVisible(!m_bFindOnly);
    m_pReplaceAll->setVisible(!m_bFindOnly);
    scope->setVisible(!m_bFindOnly);
    direction->setVisible(m_bFindOnly);

    connect(m_pFindCombo, &QComboBox::editTextChanged, this, [this] { OnFindTextChange(); });
    connect(m_pFindCombo, &QComboBox::currentIndexChanged, this, [this] { OnFindTextChange(); });
    // clicked comes from the user, not from setChecked, so SetMultiLineSelection has to refresh
    // the buttons itself.
    connect(m_pActiveDocument, &QRadioButton::clicked, this, [this] { OnScopeChange(); });
    connect(m_pSelection, &QRadioButton::clicked, this, [this] { OnScopeChange(); });
    connect(m_pFindNext, &QPushButton::clicked, this, [this] { Ask(Asked::FindNext); });
    connect(m_pReplace, &QPushButton::clicked, this, [this] { Ask(Asked::Replace); });
    connect(m_pReplaceAll, &QPushButton::clicked, this, [this] { Ask(Asked::ReplaceAll); });
    connect(m_pClose, &QPushButton::clicked, this, [this] { close(); });
}

BOOL COVFindReplaceDialog::Create(BOOL bFindDialogOnly, const QString& strFind,
                                  const QString& strReplace, QWidget* pParentWnd,
                                  CFindReplaceOwner* pOwner)
{
    if (!pParentWnd || !pOwner)
        return FALSE;
    m_bFindOnly = bFindDialogOnly ? 1 : 0;
    m_pOwner = pOwner;
    // The Qt::Dialog flag keeps it a window of its own; setParent without it would embed it in the
    // parent.
    setParent(pParentWnd, Qt::Dialog);
    setModal(false);
    BuildControls();

    m_pWholeWord->setChecked(GetProfileInt(kFindSection, "Match Whole Word Only", 0) != 0);
    m_pMatchCase->setChecked(GetProfileInt(kFindSection, "Match Case", 0) != 0);
    // Direction is stored as 1 for down and 0 for up, and counts for Find alone; a missing entry
    // means down.
    const bool bDown = !m_bFindOnly || GetProfileInt(kFindSection, "Direction", 1) == 1;
    m_pDown->setChecked(bDown);
    m_pUp->setChecked(!bDown);

    FillCombo(m_pFindCombo, QStringLiteral("Find"), strFind);
    if (!m_bFindOnly)
    {
        FillCombo(m_pReplaceCombo, QStringLiteral("Replace"), strReplace);
        // SetMultiLineSelection may have been called before the controls existed, when it could
        // just store its value; this applies it.
        SetMultiLineSelection(m_bMultiLineSelection);
    }
    // Setting an empty text on an empty box sends no change signal, so the buttons are put right
    // here.
    OnFindTextChange();
    return TRUE;
}

void COVFindReplaceDialog::ShowAndActivate()
{
    if (QWidget* top = parentWidget() ? parentWidget()->window() : nullptr)
    {
        adjustSize();
        QRect box = geometry();
        box.moveCenter(top->geometry().center());
        move(box.topLeft());
    }
    show();
    raise();
    activateWindow();
}

BOOL COVFindReplaceDialog::IsActivatedFrom(const QWidget* pWindow) const
{
    // Both sides are compared as top-level windows, so any widget inside the window will do. The
    // null test on m_pActivatedFrom keeps a window without a handle from matching an unknown
    // origin.
    return pWindow && m_pActivatedFrom && m_pActivatedFrom == pWindow->window()->windowHandle();
}

void COVFindReplaceDialog::OnFindTextChange()
{
    const bool bText = !m_pFindCombo->currentText().isEmpty();
    const bool bSelection = !m_bFindOnly && m_pSelection->isChecked();
    // With Selection chosen, Replace All is the one request left enabled; with no text there is
    // none.
    m_pFindNext->setEnabled(bText && !bSelection);
    m_pReplace->setEnabled(bText && !bSelection);
    m_pReplaceAll->setEnabled(bText);
}

void COVFindReplaceDialog::OnScopeChange()
{
    OnFindTextChange();
}

void COVFindReplaceDialog::SetMultiLineSelection(BOOL bMultiLine)
{
    m_bMultiLineSelection = bMultiLine ? 1 : 0;
    if (m_bFindOnly || !m_pSelection)
        return;
    // A selection of several lines is what Replace All is meant to work
    // in; a single line is more likely the text to look for.
    m_pSelection->setEnabled(bMultiLine);
    // Qt ignores unchecking the checked button of an exclusive pair. Going back to a single line,
    // this call changes nothing, and checking the active document's button is what clears
    // Selection.
    m_pSelection->setChecked(bMultiLine);
    m_pActiveDocument->setChecked(!bMultiLine);
    OnFindTextChange();
}

void COVFindReplaceDialog::SetDirectionDown(BOOL bDown)
{
    m_pDown->setChecked(bDown);
    m_pUp->setChecked(!bDown);
}

QString COVFindReplaceDialog::GetFindString() const
{
    return m_pFindCombo->currentText();
}

QString COVFindReplaceDialog::GetReplaceString() const
{
    return m_pReplaceCombo->currentText();
}

BOOL COVFindReplaceDialog::SearchDown() const
{
    return !m_bFindOnly || m_pDown->isChecked();
}

BOOL COVFindReplaceDialog::MatchCase() const
{
    return m_pMatchCase->isChecked();
}

BOOL COVFindReplaceDialog::MatchWholeWord() const
{
    return m_pWholeWord->isChecked();
}

BOOL COVFindReplaceDialog::IsSelectionScope() const
{
    return !m_bFindOnly && m_pSelection->isChecked();
}

void COVFindReplaceDialog::Ask(Asked asked)
{
    m_nAsked = asked;
    // The owner may close the dialog while it answers.
    QPointer<COVFindReplaceDialog> self(this);
    if (m_pOwner)
        m_pOwner->OnFindReplaceMessage(this);
    // self turns null when the dialog was deleted during the call, and the member must not be
    // touched then.
    if (self)
        m_nAsked = Asked::None;
}

void COVFindReplaceDialog::UpdateHistory(COVFindReplaceDialog* pDialog)
{
    if (!g_bFindReplaceUsed || !pDialog)
        return;
    auto moveToTop = [](QComboBox* combo)
    {
        const QString text = combo->currentText();
        // Backwards, so that a removal does not shift entries still to be tested. With a, b, c in
        // the list and c as the text, c is removed and then inserted on top: c, a, b.
        for (int i = combo->count() - 1; i >= 0; --i)
            if (combo->itemText(i) == text)
                combo->removeItem(i);
        combo->insertItem(0, text);
        combo->setCurrentIndex(0);
    };
    moveToTop(pDialog->m_pFindCombo);
    if (!pDialog->m_bFindOnly)
        moveToTop(pDialog->m_pReplaceCombo);
}

void COVFindReplaceDialog::keyPressEvent(QKeyEvent* event)
{
    // Esc closes the dialog, as Close does, rather than only hiding it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
    {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void COVFindReplaceDialog::closeEvent(QCloseEvent* event)
{
    // The owner is told first, while the controls still hold their values; the destructor's later
    // OnDestroy finds m_bDestroyed set and returns.
    Ask(Asked::Terminating);
    OnDestroy();
    QDialog::closeEvent(event);
}

void COVFindReplaceDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Closing can change the activation too, and the owner is not to hear from a dialog it has
    // been told is ending.
    if (event->type() == QEvent::ActivationChange && m_pOwner && !m_bDestroyed)
        m_pOwner->OnFindReplaceActivate(this, isActiveWindow());
}

void COVFindReplaceDialog::OnDestroy()
{
    // Reached from closeEvent and from the destructor, but the saving runs once. In the destructor
    // the child controls still exist, as QWidget deletes them later.
    if (m_bDestroyed || !m_pFindCombo)
        return;
    m_bDestroyed = true;
    if (!g_bFindReplaceUsed)
        return;
    const QString section = QString::fromLatin1(kFindSection);
    SaveComboHistoryToProfile(m_pFindCombo->currentText(), m_pFindCombo, section,
                              QStringLiteral("Find"));
    if (!m_bFindOnly)
        SaveComboHistoryToProfile(m_pReplaceCombo->currentText(), m_pReplaceCombo, section,
                                  QStringLiteral("Replace"));
    WriteProfileInt(kFindSection, "Match Whole Word Only", m_pWholeWord->isChecked() ? 1 : 0);
    WriteProfileInt(kFindSection, "Match Case", m_pMatchCase->isChecked() ? 1 : 0);
    // Replace leaves the stored direction alone, since it searches down whatever its hidden
    // buttons say.
    if (m_bFindOnly)
        WriteProfileInt(kFindSection, "Direction", m_pDown->isChecked() ? 1 : 0);
    g_bFindReplaceUsed = 0;
}
