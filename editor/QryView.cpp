#include "editor/QryView.h"

#include "common/CommandPrompts.h"
#include "common/LogFontProfile.h"
#include "common/RichEditHelpers.h"
#include "editor/EditorHost.h"
#include "editor/ForeignPaste.h"
#include "editor/OrvaneDoc.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Commands.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/ForeignPasteGuard.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OVFontDialog.h"
#include "platform/ui/RichEditCuts.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdlib> // defines __GLIBC__ where it applies
#include <memory>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{
const QString kEditorSection = QStringLiteral("Options\\Editor");
constexpr int kMaxUndoLimit = 700;

// The built-in editor font: 10 points of the fixed face found at start, or
// Courier New.
QFont BuiltInEditorFont(const QString& fixedFace)
{
    const QString face = !fixedFace.isEmpty() ? fixedFace : QStringLiteral("Courier New");
    QFont font(face);
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// Marks a popup item with the command it stands for and the prompt the
// status bar shows while it is highlighted.
QAction* AsCommand(QAction* action, UINT nID, bool bEnabled)
{
    CCommandManager::SetCommandId(action, nID);
    action->setStatusTip(GetCommandPrompt(nID).prompt);
    action->setEnabled(bEnabled);
    return action;
}

// Adds an item that runs nID through the editor, greyed unless bEnabled.
void AddCommandItem(QMenu* menu, CQryView* view, const QString& text, UINT nID, bool bEnabled)
{
    AsCommand(menu->addAction(text, view, [view, nID] { view->RunWindowCommand(nID); }), nID,
              bEnabled);
}
} // namespace

CQryView::CQryView(QWidget* parent, COrvaneDoc* pDocument)
    : QPlainTextEdit(parent), CView(this), m_pOrvaneDoc(pDocument)
{
    m_nTabSize = GetProfileInt(kEditorSection, QStringLiteral("Tab Size"), 4);
    // Another program's text comes with the paste's progress and Esc here.
    setProperty(ui::kPastesOffThread, true);

    ON_COMMAND(ID_WORD_WRAP, &CQryView::OnToggleWordWrap);
    ON_UPDATE_COMMAND_UI(ID_WORD_WRAP, &CQryView::OnUpdateWordWrap);
    ON_COMMAND(ID_MATCH_BRACE, &CQryView::OnMatchBrace);
    ON_UPDATE_COMMAND_UI(ID_MATCH_BRACE, &CQryView::OnUpdateMatchBrace);
    ON_COMMAND(ID_EDITOR_FONT, &CQryView::OnChangeFont);
    ON_COMMAND(ID_EDIT_PASTE, &CQryView::OnEditPaste);
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CQryView::OnUpdateEditPaste);
    ON_COMMAND(ID_EDIT_CLEAR_ALL, &CQryView::OnEditClearAll);
    ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR_ALL, &CQryView::OnUpdateEditClearAll);
    // The editing commands every text view offers, for the Edit menu.
    // While a Replace All or an Undo of one goes on, the text is theirs.
    ON_COMMAND(ID_EDIT_UNDO,
               [this]
               {
                   if (!IsTextBusy())
                       undo();
               });
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, [this](CCmdUI* pCmdUI)
                         { pCmdUI->Enable(!IsTextBusy() && document()->isUndoAvailable()); });
    ON_COMMAND(ID_EDIT_REDO,
               [this]
               {
                   if (!IsTextBusy())
                       redo();
               });
    ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, [this](CCmdUI* pCmdUI)
                         { pCmdUI->Enable(!IsTextBusy() && document()->isRedoAvailable()); });
    ON_COMMAND(ID_EDIT_CUT, [this] { OnEditCut(); });
    ON_COMMAND(ID_EDIT_COPY, [this] { copy(); });
    ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_COPY, ID_EDIT_CUT,
                               [this](CCmdUI* pCmdUI)
                               { pCmdUI->Enable(textCursor().hasSelection()); });
    ON_COMMAND(ID_EDIT_SELECT_ALL, [this] { selectAll(); });
    ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL,
                         [this](CCmdUI* pCmdUI) { pCmdUI->Enable(!document()->isEmpty()); });
    ON_COMMAND(ID_COMMIT_TRANSACTION, &CQryView::OnCommitTransaction);
    ON_COMMAND(ID_ROLLBACK_TRANSACTION, &CQryView::OnRollbackTransaction);
    RegisterFindCommands();
    RegisterEditingCommands();
    RegisterPrintCommands();

    // A dump's lines of a megabyte are shown cut into display lines, so
    // the caret, a paint or a keystroke never lays out a whole one; every
    // reader and writer of the text still sees them whole.
    GetRichEditCtrl().KeepLinesCut();
    // The editor's own document, made as the text edit makes its first one.
    QTextDocument* own = NewEditorDocument(document()->parent());
    own->documentLayout()->setPaintDevice(viewport());
    own->setDefaultFont(font());
    setDocument(own);
    SetUpFromOptions();
    connect(this, &QPlainTextEdit::textChanged, this, [this] { OnTextChanged(); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { ShowCaretPosition(); });
    // The editor's own signal follows the document it shows.
    connect(this, &QPlainTextEdit::modificationChanged, this,
            [this](bool bChanged)
            {
                if (!m_pOrvaneDoc || m_bLoadingText)
                    return;
                // The flag follows the text; the title's marker (set by the
                // change itself, OnTextChanged) stays until the text is
                // loaded or saved, also when Undo brings the text back as it
                // was, and the save question goes with the marker.
                m_pOrvaneDoc->CDocument::SetModifiedFlag(bChanged ? TRUE : FALSE);
            });
}

CQryView::~CQryView()
{
    LetGoOfDocument(document());
    if (m_pDocumentDiscard)
        m_pDocumentDiscard->wait();
    if (m_pDocumentBeforeLoad)
        LetGoOfDocument(m_pDocumentBeforeLoad);
    delete m_pDocumentBeforeLoad;
}

QWidget* CQryView::CreatePane(QWidget* parent, CCreateContext* pContext)
{
    auto* pDocument = pContext ? dynamic_cast<COrvaneDoc*>(pContext->m_pCurrentDoc) : nullptr;
    return new CQryView(parent, pDocument);
}

void CQryView::SetEditorHost(CEditorHost* pHost)
{
    m_pHost = pHost;
    if (m_pHost)
        SetFontAndTabStops(SharedEditorFont());
}

QFont CQryView::SharedEditorFont()
{
    if (!m_pHost)
        return BuiltInEditorFont(QString());
    QFont font = m_pHost->GetEditorFont();
    if (font == QFont())
    {
        LOGFONT logFont{};
        font = ReadStoredLogFont(QStringLiteral("Options\\Editor\\Font"), &logFont, false, nullptr,
                                 nullptr)
                   ? LogFontToQFont(logFont)
                   : BuiltInEditorFont(m_pHost->GetFixedFontFace());
        m_pHost->SetEditorFont(font);
    }
    return font;
}

void CQryView::SetFontAndTabStops(const QFont& font)
{
    ApplyEditorFont(font);
    CRichEditCtrl edit = GetRichEditCtrl();
    SetRichEditTabStops(&edit, font, m_nTabSize);
}

void CQryView::SetUpFromOptions()
{
    CRichEditCtrl edit = GetRichEditCtrl();
    const QFont font = SharedEditorFont();
    edit.SetFont(font);

    edit.SetWindowText(QString());
    edit.LimitText(kMaxSqlFileSize);

    int nUndoLimit = GetProfileInt(kEditorSection, QStringLiteral("Max Undo Limit"), kMaxUndoLimit);
    if (nUndoLimit <= 0 || nUndoLimit > kMaxUndoLimit)
        nUndoLimit = kMaxUndoLimit;
    const int nAccepted = SetUndoLimit(nUndoLimit);
    if (nAccepted != nUndoLimit)
        WriteProfileInt(kEditorSection, QStringLiteral("Max Undo Limit"), nAccepted);

    if (m_nTabSize < 1 || m_nTabSize > 64)
    {
        m_nTabSize = 4;
        WriteProfileInt(kEditorSection, QStringLiteral("Tab Size"), 4);
    }
    SetRichEditTabStops(&edit, font, m_nTabSize);

    SetWordWrapAtOnce(GetProfileInt(kEditorSection, QStringLiteral("Wrap Word"), 0) == 1);
    edit.SetModify(false);
}

void CQryView::SetTextFromProgram(const QString& text, bool bKeepModified)
{
    CRichEditCtrl edit = GetRichEditCtrl();
    const bool bModified = edit.GetModify();
    m_bSettingText = true;
    edit.SetWindowText(text);
    m_bSettingText = false;
    edit.SetModify(bKeepModified && bModified);
    // Replacing the whole text does not always report the modified state.
    if (m_pOrvaneDoc)
        m_pOrvaneDoc->SetModifiedFlag(edit.GetModify() ? TRUE : FALSE);
}

// Below this many characters a document is taken apart at once.
constexpr int kDiscardChars = 1 << 20;

void CQryView::EmptyTextForLoad()
{
    // Text of an earlier load still going in is dropped with the document,
    // as emptying the text would drop it.
    GetRichEditCtrl().CancelAppend();
    EndWordWrapRun(false);
    QTextDocument* old = document();
    const QFont font = old->defaultFont();
    const QTextOption option = old->defaultTextOption();
    const qreal margin = old->documentMargin();
    const bool bUndo = old->isUndoRedoEnabled();
    const bool bDesignMetrics = old->useDesignMetrics();
    const Qt::CursorMoveStyle moveStyle = old->defaultCursorMoveStyle();
    // The old document is no longer the editor's child, so it is not deleted
    // here.
    QObject* owner = old->parent();
    old->setParent(nullptr);
    m_bSettingText = true;
    setDocument(NewEditorDocument(owner));
    m_bSettingText = false;
    QTextDocument* fresh = document();
    fresh->setDefaultFont(font);
    fresh->setDefaultTextOption(option);
    fresh->setDocumentMargin(margin);
    fresh->setUseDesignMetrics(bDesignMetrics);
    fresh->setDefaultCursorMoveStyle(moveStyle);
    fresh->setUndoRedoEnabled(bUndo);
    fresh->setModified(false);
    // A document put aside by a load that is replaced by this one is not
    // the text from before either of them.
    if (m_pDocumentBeforeLoad)
        DiscardDocument(old);
    else
        m_pDocumentBeforeLoad = old;
    if (m_pOrvaneDoc)
        m_pOrvaneDoc->SetModifiedFlag(FALSE);
}

void CQryView::RestoreTextBeforeLoad()
{
    if (!m_pDocumentBeforeLoad)
        return;
    GetRichEditCtrl().CancelAppend();
    QTextDocument* loaded = document();
    QTextDocument* before = m_pDocumentBeforeLoad;
    m_pDocumentBeforeLoad = nullptr;
    loaded->setParent(nullptr);
    m_bSettingText = true;
    setDocument(before);
    m_bSettingText = false;
    before->setParent(this);
    // Nothing else goes on in the editor now: the memory the dropped text
    // held goes back to the system once it is taken apart.
    DiscardDocument(loaded, true);
    if (m_pOrvaneDoc)
        m_pOrvaneDoc->SetModifiedFlag(before->isModified() ? TRUE : FALSE);
}

void CQryView::DiscardDocument(QTextDocument* old, bool bReturnMemory)
{
    // Nothing hears the old document any more, and nothing here holds a
    // cursor in it.
    LetGoOfDocument(old);
    QObject::disconnect(old, nullptr, nullptr, nullptr);
    if (old->characterCount() < kDiscardChars)
    {
        delete old;
        return;
    }
    if (m_pDocumentDiscard)
        m_pDocumentDiscard->wait();
    m_pDocumentDiscard.reset(QThread::create(
        [old, bReturnMemory]
        {
            delete old;
#ifdef __GLIBC__
            if (bReturnMemory)
                malloc_trim(0);
#endif
        }));
    old->moveToThread(m_pDocumentDiscard.get());
    m_pDocumentDiscard->start();
}

void CQryView::BeginTextLoad()
{
    // A Replace All still searching the old text stops first, so that the
    // editor's own input state is what the load notes and gives back.
    if (IsReplaceAllRunning())
    {
        EndReplaceAllRun();
        if (m_pHost)
            m_pHost->ShowStatusText(QString());
    }
    EndUndoGroupRun();
    HandWordWrapInputToLoad();
    StopFindRun();
    if (!m_bLoadingText)
        m_bReadOnlyBeforeLoad = isReadOnly();
    m_bLoadingText = true;
    setReadOnly(true);
    DeferLongLineLayout(true);
}

void CQryView::EndTextLoad(bool bLoaded)
{
    if (!m_bLoadingText)
        return;
    m_bLoadingText = false;
    DeferLongLineLayout(false);
    setReadOnly(m_bReadOnlyBeforeLoad);
    if (QTextDocument* before = std::exchange(m_pDocumentBeforeLoad, nullptr))
        DiscardDocument(before);
    if (!bLoaded)
        return;
    CRichEditCtrl edit = GetRichEditCtrl();
    edit.EmptyUndoBuffer();
    edit.SetModify(false);
    if (m_pOrvaneDoc)
        m_pOrvaneDoc->SetModifiedFlag(FALSE);
}

void CQryView::TakeTextInSlices(std::function<void(QString)> done)
{
    // A turn reads this many characters, a few milliseconds of copying.
    constexpr long kSlice = 1L << 20;
    const bool bReadOnly = isReadOnly();
    setReadOnly(true);
    auto* timer = new QTimer(this);
    auto text = std::make_shared<QString>();
    text->reserve(document()->characterCount());
    // The position read up to: the cuts of long lines take positions that
    // the text read back does not hold.
    auto read = std::make_shared<long>(0);
    QObject::connect(timer, &QTimer::timeout, this,
                     [this, timer, text, read, bReadOnly, done = std::move(done)]
                     {
                         CRichEditCtrl edit = GetRichEditCtrl();
                         const long from = *read;
                         const long to = std::min(from + kSlice, edit.GetTextLength());
                         *read = to;
                         QString slice = edit.GetTextRange(from, to);
                         // As toPlainText gives it: a no-break space is a blank.
                         slice.replace(QChar::Nbsp, QLatin1Char(' '));
                         *text += slice;
                         if (to < edit.GetTextLength())
                             return;
                         timer->stop();
                         timer->deleteLater();
                         setReadOnly(bReadOnly);
                         done(std::move(*text));
                     });
    timer->start(0);
}

int CQryView::SetUndoLimit(int nLimit)
{
    return GetRichEditCtrl().SetUndoLimit(nLimit);
}

void CQryView::EnableWordWrap()
{
    SetWordWrapAtOnce(true);
    horizontalScrollBar()->setValue(0);
}

void CQryView::ApplyEditorFont(const QFont& font)
{
    CRichEditCtrl edit = GetRichEditCtrl();
    const bool bModified = edit.GetModify();
    long nStart = 0;
    long nEnd = 0;
    edit.GetSel(nStart, nEnd);
    edit.SetFont(font);
    edit.SetSel(nStart, nEnd);
    edit.SetModify(bModified);
}

void CQryView::SelectBatchText(long nPos, int nLine)
{
    if (m_pHost)
        m_pHost->ShowStatusText(QString());
    CRichEditCtrl edit = GetRichEditCtrl();
    SelectRichEditLine(PositionFromTextIndex(edit, nPos), &edit, std::max(nLine, 1));
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
}

void CQryView::OnUpdateWordWrap(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(IsWordWrapOn() ? 1 : 0);
}

void CQryView::OnUpdateMatchBrace(CCmdUI* pCmdUI)
{
    const CRichEditCtrl edit(const_cast<CQryView*>(this));
    pCmdUI->Enable(IsBraceAtCaret(&edit));
}

void CQryView::OnChangeFont()
{
    CWaitCursor wait;
    if (!m_pHost)
        return;
    LOGFONT logFont = QFontToLogFont(m_pHost->GetEditorFont());
    COVFontDialog dialog(&logFont);
    dialog.m_strCaption = QStringLiteral("Editor Font");
    if (dialog.DoModal() != IDOK)
        return;
    m_pHost->ApplyEditorFontToAllWindows(LogFontToQFont(logFont));
    if (logFont.lfHeight != 0)
        WriteLogFont(&logFont, QStringLiteral("Options\\Editor\\Font"), false, nullptr, nullptr);
}

void CQryView::OnEditPaste()
{
    // Another program's text is asked for off the window's thread before
    // anything asks whether there is one.
    if (IsTextBusy() || StartForeignPaste(this, QClipboard::Clipboard))
        return;
    if (ui::ClipboardHasText())
        ReplaceSelectionWith(QStringLiteral("Paste"), QApplication::clipboard()->text());
}

void CQryView::OnUpdateEditPaste(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(ui::ClipboardHasText());
}

void CQryView::OnEditClearAll()
{
    if (IsTextBusy())
        return;
    if (m_pHost)
        m_pHost->ShowStatusText(QString());
    const QTextCursor before = textCursor();
    selectAll();
    ReplaceSelectionWith(QStringLiteral("Clear All"), QString(), before.anchor(),
                         before.position());
}

void CQryView::OnUpdateEditClearAll(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!document()->isEmpty());
}

void CQryView::OnTextChanged()
{
    if (m_bSettingText || m_bLoadingText || !m_pOrvaneDoc)
        return;
    // A change the document keeps as one (an Undo step) marks the title; a
    // command that changed no character leaves the text as it was saved.
    if (!m_pOrvaneDoc->m_bTitleMarked && document()->isModified())
        m_pOrvaneDoc->SetModifiedFlag(TRUE);
    else if (m_pOrvaneDoc->m_bTitleMarked && !IsTextBusy())
        m_pOrvaneDoc->RefreshTitleExcerpt();
}

void CQryView::OnCommitTransaction()
{
    if (m_pHost)
        m_pHost->EndTransactionAndBeginNext(true);
}

void CQryView::OnRollbackTransaction()
{
    if (m_pHost)
        m_pHost->EndTransactionAndBeginNext(false);
}

BOOL CQryView::RunWindowCommand(UINT nID)
{
    if (!m_pHost)
        return FALSE;
    // The route starts at the window's active view, which must be this
    // editor for the editor's own handlers to apply.
    m_pHost->RunWindowCommand(this, nID);
    return TRUE;
}

void CQryView::ShowCaretPosition()
{
    if (!m_pHost)
        return;
    // The line and column of the text: a cut line's pieces are one line.
    CRichEditCtrl edit = GetRichEditCtrl();
    const long nCaret = textCursor().position();
    const long nLine = edit.LineFromChar(nCaret);
    const long nColumn = TextIndexFromPosition(edit, nCaret) -
                         TextIndexFromPosition(edit, edit.LineIndex(static_cast<int>(nLine)));
    m_pHost->ShowLineColumn(QStringLiteral("Ln %1, Col %2").arg(nLine + 1).arg(nColumn + 1));
}

BOOL CQryView::PreTranslateKey(int nKey, Qt::KeyboardModifiers modifiers)
{
    const bool bCtrl = modifiers & Qt::ControlModifier;
    const bool bShift = modifiers & Qt::ShiftModifier;
    const bool bAlt = modifiers & Qt::AltModifier;
    CRichEditCtrl edit = GetRichEditCtrl();
    if (PreTranslateFindKey(nKey, modifiers) || PreTranslateEditingKey(nKey, modifiers))
        return TRUE;
    if (bCtrl)
    {
        // The control's formatting shortcuts never act on SQL text.
        if ((nKey == Qt::Key_I && !bShift) || (bShift && (nKey == Qt::Key_L || nKey == Qt::Key_Y)))
            return TRUE;
        if (nKey == Qt::Key_Z && bShift && !bAlt)
        {
            if (!IsTextBusy())
                edit.Redo();
            return TRUE;
        }
        // Either bracket key goes to the matching brace.
        if ((nKey == Qt::Key_BracketRight || nKey == Qt::Key_BracketLeft) && !bAlt &&
            IsBraceAtCaret(&edit))
        {
            OnMatchBrace();
            return TRUE;
        }
        if (nKey == Qt::Key_S && !bAlt && m_pOrvaneDoc)
        {
            if (bShift)
                m_pOrvaneDoc->OnSaveAllQueries();
            else
                m_pOrvaneDoc->OnFileSave();
            return TRUE;
        }
        if (nKey == Qt::Key_Delete && bShift && !bAlt)
        {
            if (!document()->isEmpty())
                OnEditClearAll();
            return TRUE;
        }
    }
    if (nKey == Qt::Key_F7)
    {
        OnToggleWordWrap();
        return TRUE;
    }
    // The window cancels a run on Esc from anywhere in it while a cancel is
    // possible; what is left here is the editor's rule for the cases the
    // window does not take.
    if (nKey == Qt::Key_Escape && m_pHost)
    {
        const EditorWindowFacts facts = m_pHost->GetEditorWindowFacts();
        // In Find in Files mode Esc belongs to the search, never to the run
        // that carries it.
        if (facts.bFindInFilesMode)
            return TRUE;
        if (facts.bRunning && !facts.bCancelRequested)
        {
            m_pHost->CancelRun();
            return TRUE;
        }
    }
    return FALSE;
}

void CQryView::keyPressEvent(QKeyEvent* event)
{
    if (IsTextBusy() && (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)))
    {
        event->accept();
        return;
    }
    if (PreTranslateKey(event->key(), event->modifiers()))
    {
        event->accept();
        return;
    }
    // Cut by key goes the way of the menu's Cut, so a long one goes in steps.
    if (event->matches(QKeySequence::Cut))
    {
        OnEditCut();
        event->accept();
        return;
    }
    if (KeyAtCut(event))
    {
        event->accept();
        return;
    }
    const int nRevision = document()->revision();
    QPlainTextEdit::keyPressEvent(event);
    // Typing adds to one display line of a long line; past twice the
    // bound it is cut again, with the keystroke's own undo step.
    if (document()->revision() != nRevision && !isReadOnly() &&
        !event->matches(QKeySequence::Undo) && !event->matches(QKeySequence::Redo))
    {
        const long nCaret = textCursor().position();
        CutGrownLines(GetRichEditCtrl(), nCaret, nCaret, 2 * CutLineChars());
    }
}

bool CQryView::KeyAtCut(QKeyEvent* event)
{
    // Where a long line is cut, the display line's end and the next one's
    // start are one place of the text: Enter, Backspace and Delete there act
    // on the text's characters, never on the cut itself.
    if (isReadOnly() || IsTextBusy())
        return false;
    CRichEditCtrl edit = GetRichEditCtrl();
    QTextCursor cursor = textCursor();
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int nKey = event->key();
    if ((nKey == Qt::Key_Return || nKey == Qt::Key_Enter) && modifiers == Qt::NoModifier &&
        !(event->modifiers() & Qt::ShiftModifier))
    {
        // A new line typed into a display line that goes on with the one
        // before it begins a line of its own; so does one typed over a
        // selection that ends in such a display line, to which the text
        // edit would give that display line's mark.
        auto blockAt = [&](int nPos) { return document()->findBlock(nPos); };
        if (!IsCutBefore(edit, blockAt(cursor.selectionStart()).position()) &&
            !IsCutBefore(edit, blockAt(cursor.selectionEnd()).position()))
            return false;
        edit.ReplaceSel(QStringLiteral("\n"), true);
        ensureCursorVisible();
        return true;
    }
    // Left and Right step over a cut as over nothing: the caret goes on to
    // the next character of the text in one press.
    if ((nKey == Qt::Key_Left || nKey == Qt::Key_Right) && modifiers == Qt::NoModifier)
    {
        const long nCaret = cursor.position();
        const bool bRight = nKey == Qt::Key_Right;
        if (bRight ? IsCutAfter(edit, nCaret) : IsCutBefore(edit, nCaret))
        {
            cursor.setPosition(static_cast<int>(bRight ? nCaret + 1 : nCaret - 1),
                               (event->modifiers() & Qt::ShiftModifier) ? QTextCursor::KeepAnchor
                                                                        : QTextCursor::MoveAnchor);
            setTextCursor(cursor);
        }
        return false;
    }
    if (WordKeyAtCut(event))
        return true;
    const bool bBackspace = nKey == Qt::Key_Backspace && modifiers == Qt::NoModifier;
    const bool bDelete = event->matches(QKeySequence::Delete);
    if ((!bBackspace && !bDelete) || cursor.hasSelection())
        return false;
    const long nCaret = cursor.position();
    if (bBackspace ? !IsCutBefore(edit, nCaret) : !IsCutAfter(edit, nCaret))
        return false;
    long nFrom = 0;
    long nTo = 0;
    if (CharacterRange(edit, TextIndexFromPosition(edit, nCaret), bBackspace, nFrom, nTo))
    {
        cursor.setPosition(static_cast<int>(nFrom));
        cursor.setPosition(static_cast<int>(nTo), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        setTextCursor(cursor);
        ensureCursorVisible();
    }
    return true;
}

namespace
{
// Whether the text position a cut stands at begins a word, between the
// characters before and after it: there a word step stops, elsewhere the
// word (or the blanks) the cut splits goes on over it.
bool IsWordStartAtCut(QChar before, QChar after)
{
    const auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    if (after.isSpace() || after == QChar::ParagraphSeparator)
        return false;
    return before.isSpace() || isWordChar(before) != isWordChar(after);
}
} // namespace

int CQryView::WordStepOverCuts(int nPos, bool bForward)
{
    const CRichEditCtrl edit = GetRichEditCtrl();
    QTextCursor probe(document());
    for (;;)
    {
        // A cut in the way is stepped over first, as Left and Right do.
        if (bForward ? IsCutAfter(edit, nPos) : IsCutBefore(edit, nPos))
            nPos += bForward ? 1 : -1;
        probe.setPosition(nPos);
        probe.movePosition(bForward ? QTextCursor::NextWord : QTextCursor::PreviousWord);
        if (probe.position() == nPos)
            return nPos;
        nPos = probe.position();
        // The step ended at a cut: the text's next word may begin there,
        // or the word goes on past it.
        int nAfter = -1;
        if (bForward && IsCutAfter(edit, nPos))
            nAfter = nPos + 1;
        else if (!bForward && IsCutBefore(edit, nPos))
            nAfter = nPos;
        if (nAfter < 0 ||
            IsWordStartAtCut(document()->characterAt(nAfter - 2), document()->characterAt(nAfter)))
            return nPos;
    }
}

bool CQryView::WordKeyAtCut(QKeyEvent* event)
{
    // The word keys move over or delete the text's words: a word the cut
    // of a long line splits is one word, and a cut in the key's way takes
    // no press of its own.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const int nKey = event->key();
    const bool bMove =
        (nKey == Qt::Key_Left || nKey == Qt::Key_Right) && modifiers == Qt::ControlModifier;
    const bool bDeleteBack = event->matches(QKeySequence::DeleteStartOfWord);
    const bool bDeleteForward = event->matches(QKeySequence::DeleteEndOfWord);
    if (!bMove && !bDeleteBack && !bDeleteForward)
        return false;
    const CRichEditCtrl edit = GetRichEditCtrl();
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    // Only a line shown cut is read differently.
    if (!IsCutBefore(edit, block.position()) &&
        !IsCutAfter(edit, block.position() + block.length() - 1))
        return false;
    if (!bMove && cursor.hasSelection())
        return false;
    const bool bForward = bMove ? nKey == Qt::Key_Right : bDeleteForward;
    const int nCaret = cursor.position();
    const int nTarget = WordStepOverCuts(nCaret, bForward);
    if (bMove)
    {
        cursor.setPosition(nTarget, (event->modifiers() & Qt::ShiftModifier)
                                        ? QTextCursor::KeepAnchor
                                        : QTextCursor::MoveAnchor);
        setTextCursor(cursor);
        ensureCursorVisible();
        return true;
    }
    // The cut beside the caret stays where it is, and so does the one beside
    // the step's end: only the characters between go.
    int nFrom = std::min(nCaret, nTarget);
    int nTo = std::max(nCaret, nTarget);
    if (IsCutAfter(edit, nFrom))
        ++nFrom;
    if (IsCutBefore(edit, nTo))
        --nTo;
    if (nFrom < nTo)
    {
        cursor.setPosition(nFrom);
        cursor.setPosition(nTo, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        setTextCursor(cursor);
    }
    ensureCursorVisible();
    return true;
}

QMenu* CQryView::GetContextMenu()
{
    auto* menu = new QMenu(this);
    const bool bSelected = textCursor().hasSelection();
    AsCommand(menu->addAction(QStringLiteral("Cu&t"), this, [this] { OnEditCut(); }), ID_EDIT_CUT,
              bSelected);
    AsCommand(menu->addAction(QStringLiteral("&Copy"), this, &QPlainTextEdit::copy), ID_EDIT_COPY,
              bSelected);
    AsCommand(menu->addAction(QStringLiteral("&Paste"), this, [this] { OnEditPaste(); }),
              ID_EDIT_PASTE, ui::ClipboardHasText());
    menu->addSeparator();
    AsCommand(menu->addAction(QStringLiteral("&Select All"), this, &QPlainTextEdit::selectAll),
              ID_EDIT_SELECT_ALL, !document()->isEmpty());
    menu->addSeparator();
    AddWindowItems(menu);
    CCommandManager::ForwardPrompts(menu, this);
    return menu;
}

void CQryView::AddWindowItems(QMenu* menu)
{
    // Without a window every fact is false.
    const bool w = m_pHost != nullptr;
    const EditorWindowFacts facts = w ? m_pHost->GetEditorWindowFacts() : EditorWindowFacts();
    const bool bRunning = facts.bRunning;
    const bool bConnected = facts.bConnected;

    QMenu* connection = menu->addMenu(QStringLiteral("Connect&ion"));
    AddCommandItem(connection, this, QStringLiteral("&Reconnect\tF9"), ID_RECONNECT,
                   w && !bRunning);
    AddCommandItem(connection, this, QStringLiteral("&Disconnect\tF11"), ID_DISCONNECT,
                   bConnected && !bRunning);
    connection->addSeparator();
    QMenu* change = connection->addMenu(QStringLiteral("&Change Connection"));
    AddCommandItem(change, this, QStringLiteral("(&Default)...\tCtrl+Shift+G"),
                   ID_CHANGE_ATTRIBUTES, w && !bRunning);
    AddCommandItem(change, this, QStringLiteral("Connection &String...\tCtrl+Shift+H"),
                   ID_CHANGE_ATTRIBUTES_CONNECTION_STRING, w && !bRunning);
    menu->addSeparator();

    // A run that saves its results may start whenever a plain run may.
    const bool bExecutable = w && !document()->isEmpty() && !bRunning && !facts.bFindInFilesMode;
    AddCommandItem(menu, this, QStringLiteral("&Execute\tF5"), ID_EXECUTE_QUERY, bExecutable);
    QMenu* save = menu->addMenu(QStringLiteral("Execute and Sa&ve As"));
    AddCommandItem(save, this, QStringLiteral("&Export Files...\tCtrl+F5"), ID_EXECUTE_AND_SAVE_CSV,
                   bExecutable);
    AddCommandItem(save, this, QStringLiteral("&HTML Files..."), ID_EXECUTE_AND_SAVE_HTML,
                   bExecutable);
    AddCommandItem(save, this, QStringLiteral("&XML Files..."), ID_EXECUTE_AND_SAVE_XML,
                   bExecutable);
    AddCommandItem(save, this, QStringLiteral("&ADTG Files..."), ID_EXECUTE_AND_SAVE_ADTG,
                   bExecutable);
    AddCommandItem(menu, this, QStringLiteral("C&ancel Executing Query\tAlt+Break"),
                   ID_CANCEL_QUERY, bConnected && bRunning && !facts.bCancelRequested);
    menu->addSeparator();

    QMenu* transactions = menu->addMenu(QStringLiteral("Tra&nsactions"));
    const bool bPending = facts.bPendingTransaction;
    AddCommandItem(transactions, this, QStringLiteral("&Commit\tCtrl+J"), ID_COMMIT_TRANSACTION,
                   bPending);
    AddCommandItem(transactions, this, QStringLiteral("&Rollback\tCtrl+Shift+J"),
                   ID_ROLLBACK_TRANSACTION, bPending);
    menu->addSeparator();

    AddCommandItem(menu, this, QStringLiteral("Current Connection &Options..."),
                   ID_CURRENT_CONNECTION_OPTIONS, bConnected && !bRunning);
    if (m_pHost)
        m_pHost->AppendOpenConnectionsMenu(menu);
}

void CQryView::contextMenuEvent(QContextMenuEvent* event)
{
    const bool bMouse = event->reason() == QContextMenuEvent::Mouse;
    CRichEditCtrl edit = GetRichEditCtrl();
    long nStart = 0;
    long nEnd = 0;
    edit.GetSel(nStart, nEnd);
    QPoint where;
    if (bMouse)
    {
        // A click outside the selection moves the caret to it first.
        const long nPos = cursorForPosition(event->pos()).position();
        if (nPos < nStart || nPos > nEnd || nStart == nEnd)
            edit.SetSel(nPos, nPos);
        where = event->globalPos();
    }
    else
        where = viewport()->mapToGlobal(cursorRect(textCursor()).bottomRight());
    m_bMouseContextMenu = bMouse ? 1 : 0;
    std::unique_ptr<QMenu> menu(GetContextMenu());
    menu->exec(where);
    m_bMouseContextMenu = 0;
}

void CQryView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mousePressEvent(event);
    CRichEditCtrl edit = GetRichEditCtrl();
    if (!SelectWordAtCaret(&edit))
        QPlainTextEdit::mouseDoubleClickEvent(event);
}

BOOL CQryView::QueryAcceptData(const QMimeData* data, QPoint point)
{
    if (!data)
        return FALSE;
    QStringList files;
    if (data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files.push_back(url.toLocalFile());
    if (!files.isEmpty())
    {
        if (!m_pHost)
            return TRUE;
        for (const QString& file : files)
            if (!m_pHost->OpenInNewWindow(file))
                break;
        return TRUE;
    }
    if (!data->hasText())
        return FALSE;
    const long nPos = cursorForPosition(point).position();
    CRichEditCtrl edit = GetRichEditCtrl();
    edit.SetSel(nPos, nPos);
    edit.ReplaceSel(data->text(), true);
    long nStart = 0;
    long nEnd = 0;
    edit.GetSel(nStart, nEnd);
    edit.SetSel(nPos, nEnd);
    setFocus();
    return TRUE;
}

void CQryView::dropEvent(QDropEvent* event)
{
    // A drag inside the editor moves its text as the control does.
    if (event->source() == this || event->source() == viewport() ||
        !QueryAcceptData(event->mimeData(), event->position().toPoint()))
    {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
}

CCmdTarget* CQryView::GetCommandDocument() const
{
    return m_pOrvaneDoc;
}

namespace
{
bool g_bNobodySees = false;
} // namespace

void CQryView::SetNobodySees(bool bNobodySees)
{
    g_bNobodySees = bNobodySees;
}

bool CQryView::NobodySees()
{
    return g_bNobodySees;
}

void CQryView::resizeEvent(QResizeEvent* event)
{
    // The plain text edit makes a layout for every line of its text at
    // each new width.
    if (g_bNobodySees)
        QAbstractScrollArea::resizeEvent(event);
    else
        QPlainTextEdit::resizeEvent(event);
}

void CQryView::paintEvent(QPaintEvent* event)
{
    if (!g_bNobodySees)
        QPlainTextEdit::paintEvent(event);
}

void CQryView::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
}
