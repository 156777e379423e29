// CQryView: the SQL editor of a query window, a plain-text editor behind
// the rich edit control's members (platform/ui/RichEdit.h), in pane (0,1)
// of the window's inner splitter. It sets the control up from the editor
// options (font, tab size, undo limit, word wrap), dispatches the editor's
// keys, marks the document's title on the first change, shows the caret's
// line and column in the window's status bar, and offers the editing
// commands and the context menu. It becomes its frame's active view when
// it gets the focus.
//
// The window's connection, execution, cancel and transaction commands are
// the frame's: their keys are the frame's own and work from every pane, and
// the editor's context menu routes them to the frame, whose update handlers
// decide whether they run. Commit and Rollback are the editor's own: the
// transaction ends and, when it did, the next one begins.
//
// The editor knows its window only as its CEditorHost (editor/EditorHost.h),
// which the window hands over once the editor is made; the window's state,
// its commands and what the editor needs of the program go through it.
// Without a host (an editor on its own) the window's items stay greyed and
// its keys do nothing.
//
// The editor font is one font shared by every window's editor, kept by the
// host: the first editor handed to a host fixes it (the stored font, else
// the built-in one). UI thread only; handlers contain their own failures.
#pragma once

#include "common/CommandIds.h"
#include "common/RichEditHelpers.h"
#include "editor/OVFindReplaceDialog.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/View.h"

#include <QPlainTextEdit>

#include <functional>
#include <memory>

struct CCreateContext;
class CCmdUI;
class CEditorHost;
class COrvaneDoc;
class CBraceSearchRun;
class CFindRun;
class CReplaceAllRun;
class CSlicedEditRun;
class CUndoGroupRun;
class CWordWrapRun;
class QMenu;
class QThread;
class QMimeData;
class QTextDocument;

// What the two marks of a group of undo steps share (see
// CQryView::BeginUndoGroup): how many steps lie between them.
struct CUndoGroup
{
    int nSteps = 0;
};

class CQryView : public QPlainTextEdit, public CView, public CFindReplaceOwner
{
public:
    CQryView(QWidget* parent, COrvaneDoc* pDocument);
    ~CQryView() override;

    // The view factory of the document template and the splitter.
    static QWidget* CreatePane(QWidget* parent, CCreateContext* pContext);

    // A run without a display: no editor is ever seen, so none lays its
    // text out (the glyphs of a line cost tens of bytes a character, and
    // every line its own layout), neither for painting nor for a caret's
    // place. Positions, lines and texts read back are as always. Set once,
    // before the first editor is made.
    static void SetNobodySees(bool bNobodySees);
    static bool NobodySees();

    COrvaneDoc* GetDocument() const { return m_pOrvaneDoc; }

    // The window the editor belongs to. Handing one over puts the shared
    // editor font in the editor.
    void SetEditorHost(CEditorHost* pHost);
    CEditorHost* GetEditorHost() const { return m_pHost; }
    CRichEditCtrl GetRichEditCtrl() { return CRichEditCtrl(this); }

    // Sets the whole text from program code (loading, tabs saved as blanks):
    // not undoable, and the title is not marked for it. The control's
    // modified flag is kept when bKeepModified, else cleared.
    void SetTextFromProgram(const QString& text, bool bKeepModified);
    // Empties the text for a load, unmodified and with nothing to undo: the
    // document is replaced by a new empty one with the same settings, and
    // the old one is put aside until the load ends (EndTextLoad), when it is
    // taken apart, a long text's on a thread of its own: taking apart the
    // document of a long text (a layout for each line) would hold the
    // window for a while. RestoreTextBeforeLoad gives the editor the text
    // put aside back, as it was (its selection, its undo steps), and drops
    // what of the load had gone in.
    void EmptyTextForLoad();
    void RestoreTextBeforeLoad();
    // A text loaded in slices (CRichEditCtrl::AppendTextInSlices): from
    // BeginTextLoad until EndTextLoad the editor takes no input and changes
    // of its text neither mark the title nor modify the document. A load
    // that went through (bLoaded) leaves the text unmodified with an empty
    // undo history.
    void BeginTextLoad();
    void EndTextLoad(bool bLoaded);
    bool IsLoadingText() const { return m_bLoadingText; }
    // The whole text as one string, read a slice each turn of the event loop
    // so a long text does not hold the window up; the editor takes no input
    // meanwhile. done gets the text as toPlainText gives it, unless the
    // editor goes first; the text is handed over, nothing else holds it.
    void TakeTextInSlices(std::function<void(QString)> done);

    // Editor options.
    int SetUndoLimit(int nLimit);
    void EnableWordWrap();
    void ApplyEditorFont(const QFont& font);
    // Selects the line (nLine - 1) lines below the one holding the
    // character at index nPos of the text (as the text runs, read whole).
    void SelectBatchText(long nPos, int nLine);

    // Word Wrap: the lines wrap at the editor's width. The mode is the
    // document's; a script of more than 20,000 lines changes it from the
    // event loop (QryViewWrap.cpp), the status bar showing "Word Wrap: n%
    // (Esc stops)" and the editor taking no input; Esc brings the old mode
    // back. SetWordWrapAtOnce changes it before it returns.
    bool IsWordWrapOn() const;
    void SetWordWrapAtOnce(bool bWrap);
    bool IsWordWrapRunning() const;
    void ContinueWordWrap();

    // Commands.
    void OnToggleWordWrap();
    void OnUpdateWordWrap(CCmdUI* pCmdUI);
    // The caret goes to the partner of the brace at (or before) it. A text
    // longer than 262,144 characters is searched from the event loop, the
    // status bar showing "Match Brace: n% (Esc stops)"; Esc leaves the caret.
    void OnMatchBrace();
    void ContinueBraceSearch();
    // Find Next or Find Previous from the selection, the match selected or
    // the end of the search reported. In a long text the search goes on
    // from the event loop, "Find: n% (Esc stops)" in the status bar, the
    // editor taking no input; Esc leaves the selection as it was.
    void FindAndReport(const QString& strFind, bool bCase, bool bWord, bool bNext);
    bool IsFindRunning() const;
    void ContinueFindRun();
    void OnUpdateMatchBrace(CCmdUI* pCmdUI);
    void OnChangeFont();
    void OnEditPaste();
    void OnUpdateEditPaste(CCmdUI* pCmdUI);
    void OnEditClearAll();
    void OnUpdateEditClearAll(CCmdUI* pCmdUI);
    void OnTextChanged();
    void OnCommitTransaction();
    void OnRollbackTransaction();

    // Find and replace through the program's one find dialog
    // (COVFindReplaceDialog): Find (Ctrl+F) and Replace (Ctrl+H) open it,
    // Find Next (F3) and Find Previous (Shift+F3) search again with the
    // last text. A search wraps round once to where it began; reaching
    // that point again reports "Finished searching for: " and the text.
    void OnEditFind();
    void OnEditReplace();
    void OnEditRepeat();
    void OnFindPrevious();
    void OnUpdateEditRepeat(CCmdUI* pCmdUI);
    void ShowFindReplaceDialog(BOOL bFindOnly);
    void FindNextOrPrevious(BOOL bPrevious);
    void OnFindReplaceMessage(COVFindReplaceDialog* pDialog) override;
    void OnFindReplaceActivate(COVFindReplaceDialog* pDialog, bool bActive) override;
    void OnFindNext(const QString& strFind, BOOL bNext, BOOL bCase, BOOL bWord);
    // Shows a match of a Find in Files run in the file just opened here:
    // word wrap goes off (lines are the file's lines) and the first
    // occurrence of strFind (with the run's case and whole-word options)
    // from the start of line nLine (from 1; a long line shown cut is one)
    // on, or from the text's start when the run named files only, is
    // selected. The search becomes the shared find state of the find
    // dialog, its options are kept under General\Find, and an open find
    // dialog moves off the match (closes after a run of file names).
    // Without an occurrence nothing is selected and false comes back.
    bool HighlightFindInFilesMatch(int nLine, const QString& strFind, bool bCase, bool bWord,
                                   bool bNamesOnly);
    void OnReplaceSel(const QString& strFind, BOOL bNext, BOOL bCase, BOOL bWord,
                      const QString& strReplace);
    // Replace All: the replacements are found without changing the text and
    // made in one undoable step. A long text is gone through in slices of
    // the event loop, the status bar showing how far, the editor taking no
    // input, and Esc (in the window or the dialog) stopping it with the text
    // unchanged; the count comes at the end.
    void OnReplaceAll(const QString& strFind, const QString& strReplace, BOOL bCase, BOOL bWord);
    bool IsReplaceAllRunning() const;
    void ContinueReplaceAll();
    // A long run of the text is going on (a Replace All, an Undo of a group,
    // a long paste, cut or search, a word wrap change, a brace search): the
    // text is the run's, and the status bar shows its progress.
    bool IsTextBusy() const;

    // A change made of many steps of the text document (a Replace All
    // through a long text, a slice of it each) that Undo and Redo take
    // back or make again as one: marks before its first step and after its
    // last. Undo or Redo reaching a mark goes on through the group a few
    // steps per turn of the event loop, the status bar showing how far and
    // the editor taking no input; Esc turns it back to where it began.
    std::shared_ptr<CUndoGroup> BeginUndoGroup();
    void EndUndoGroup(const std::shared_ptr<CUndoGroup>& group);
    void OnUndoGroupMark(const std::shared_ptr<CUndoGroup>& group, bool bStart, bool bUndo);
    bool IsUndoGroupRunning() const;
    void ContinueUndoGroup();

    // Paste, Cut and Clear All: the selection's text replaced by text, as
    // one undoable step. A change of more than kSlicedEditChars characters
    // (removed and put in) is made a step each turn of the event loop, the
    // status bar showing "<name>: n% (Esc stops)" and the editor taking no
    // input; Esc takes back what was done, leaving the text and the
    // selection as they were (the one given, when the command selected
    // something of its own first).
    static constexpr qsizetype kSlicedEditChars = 256 * 1024;
    void ReplaceSelectionWith(const QString& name, const QString& text, int nAnchorBefore = -1,
                              int nPositionBefore = -1);
    void OnEditCut();
    bool IsSlicedEditRunning() const;
    void ContinueSlicedEdit();
    void OnTextNotFound(const QString& strFind);

    // Line and selection editing (Edit > Advanced and the editor's keys),
    // each an undoable step that works on the selection; without one they
    // do nothing.
    void ChangeCase(BOOL bUpper);
    // Runs of exactly m_nTabSize blanks become tabs, or tabs become blanks.
    void TabifySelection(BOOL bTabify);
    // The selected lines (not the one the selection ends at the start of)
    // get or lose a tab of indentation (outdent: a tab, or up to
    // m_nTabSize blanks and a tab after fewer), or a "--" at column 0
    // unless they begin with one after their indentation (uncomment: that
    // "--" goes, the indentation stays). The whole lines end up selected.
    void IndentOrCommentLines(BOOL bComment, BOOL bAdd);
    // "/*" + selection + "*/", unless it already is a block comment.
    void CommentBlock();
    void ToggleBlockComment(BOOL bAdd, QString text);
    // The text, trimmed, begins with "/*" and ends with "*/".
    static BOOL IsBlockCommented(const QString& text);
    void UncommentSelection();
    void OnUpdateNeedSelection(CCmdUI* pCmdUI);

    // Printing (QryViewPrint.cpp): Print (Ctrl+P) with the print dialog,
    // which proposes Selection while a text that is not blank is selected;
    // Print Direct (Ctrl+Shift+P) without it; Print Preview. Pages carry
    // the file's path (or the title) as heading; a selection prints bare.
    // No printer: the printer check's message and nothing else.
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    void OnUpdateFilePrintPreview(CCmdUI* pCmdUI);
    int m_bPrintDirect = 0;

    // Routes a window command from the editor: the editor first, then its
    // window, when their update handlers leave it enabled. TRUE when there
    // is a window to route to, whether or not it ran the command.
    BOOL RunWindowCommand(UINT nID);

    // The key step before the control sees a key press: TRUE when the key
    // was handled (or deliberately swallowed) here.
    BOOL PreTranslateKey(int nKey, Qt::KeyboardModifiers modifiers);

    // A drop from elsewhere at point (viewport coordinates): text is inserted
    // plain and undoable at the drop point and left selected; local files
    // open in new windows with this window's connection. FALSE when the
    // data holds neither.
    BOOL QueryAcceptData(const QMimeData* data, QPoint point);

    // The editor's context menu, items greyed by the editor's and the
    // window's state; the caller owns it.
    QMenu* GetContextMenu();

    COrvaneDoc* m_pOrvaneDoc = nullptr;
    unsigned char m_bPreviewing = 0;
    int m_nTabSize = 4;
    int m_bMouseContextMenu = 0;

protected:
    CCmdTarget* GetCommandDocument() const override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void SetUpFromOptions();
    // The host's shared editor font, fixed now when it has none yet; the
    // built-in font without a host.
    QFont SharedEditorFont();
    // Shows font with the tab stops measured in it.
    void SetFontAndTabStops(const QFont& font);
    void ShowCaretPosition();
    void AddWindowItems(QMenu* menu);
    void RegisterEditingCommands();
    void RegisterFindCommands();
    void RegisterPrintCommands();
    void RunPrintJob(bool bPreview);
    // The steps before any print: the window restored, a printer present.
    bool CanStartPrinting();
    // A print or a preview of the text, with "Please wait..." shown while
    // it lasts and cleared after; the window knows when a preview is shown.
    void PrintOrPreview(bool bPreview);
    // Enter, Backspace or Delete at the cut of a long line (see
    // KeyAtCut's comment); true when handled.
    bool KeyAtCut(QKeyEvent* event);
    // Ctrl+Left, Ctrl+Right, Ctrl+Backspace and Ctrl+Delete in a line shown
    // cut; true when handled.
    bool WordKeyAtCut(QKeyEvent* event);
    // Where a word step from nPos ends, over the cuts of a long line.
    int WordStepOverCuts(int nPos, bool bForward);
    // The keys of the line editing and find commands; TRUE when handled.
    BOOL PreTranslateEditingKey(int nKey, Qt::KeyboardModifiers modifiers);
    BOOL PreTranslateFindKey(int nKey, Qt::KeyboardModifiers modifiers);
    // Replaces the selection undoably and selects the new text.
    void ReplaceSelectionAndSelect(const QString& text);
    // Shift+Tab without a selection: a blank or tab before the caret goes.
    void DeleteBlankBeforeCaret();
    // Searches from the selection and selects the match; FALSE when the
    // search came round to where it began.
    bool FindTextSimple(const QString& strFind, bool bCase, bool bWord, bool bNext);
    // The selection is the text looked for, under the case rule.
    bool SameAsSelected(const QString& strFind, bool bCase) const;
    // The editor holds text and there is a text to find again.
    bool CanFindAgain() const;
    // Shows an end-of-search message as the Find and Replace options say.
    void ReportFindResult(const QString& message);
    // After the search of a Replace All: the undo limit for the count,
    // then the replacements made within a budget of time, then the caret
    // and the count.
    void StartReplacing();
    void ApplyReplacements(qint64 nBudgetMs);
    void CompleteReplaceAll();
    // Gives the editor back its state and drops the run.
    void EndReplaceAllRun();
    // Undoes (or redoes) the group's steps until its start (or end) mark;
    // bDropRedo leaves nothing to redo at the end.
    void StartUndoGroupRun(const std::shared_ptr<CUndoGroup>& group, bool bUndo, bool bDropRedo);
    void EndUndoGroupRun();
    void EndSlicedEditRun();
    // A new document for the editor, with the editor's own layout; a
    // document the editor lets go of tells it nothing more.
    QTextDocument* NewEditorDocument(QObject* parent);
    void LetGoOfDocument(QTextDocument* document);
    // While a text loads, a line more than 16,384 characters long is laid
    // out once the load is in, not again for every slice added to it.
    void DeferLongLineLayout(bool bDefer);
    // Puts the document in the wrap mode and lays out the lines on screen
    // and the caret's again.
    void ApplyWrapModeToView(bool bWrap);
    // Ends the Word Wrap run; bFinish goes through its remaining lines now.
    void EndWordWrapRun(bool bFinish);
    // A load begins while a Word Wrap run goes on: the load takes the input.
    void HandWordWrapInputToLoad();

    CEditorHost* m_pHost = nullptr;
    bool m_bSettingText = false;
    bool m_bLoadingText = false;
    bool m_bReadOnlyBeforeLoad = false;
    // Where the search that is going on began: the next search is a first
    // one (it notes its start anew), and whether it has come round from the
    // end of the text to look before that start.
    RichEditFindRound m_findRound;
    // The Replace All going through a long text, or null.
    CReplaceAllRun* m_pReplaceAll = nullptr;
    // Takes apart the document EmptyTextForLoad replaced; joined before the
    // next one and when the editor goes.
    std::unique_ptr<QThread> m_pDocumentDiscard;
    // The document EmptyTextForLoad put aside, until the load ends.
    QTextDocument* m_pDocumentBeforeLoad = nullptr;
    // Takes old apart: at once when short, else on m_pDocumentDiscard,
    // with bReturnMemory giving the freed memory back to the system there.
    void DiscardDocument(QTextDocument* old, bool bReturnMemory = false);
    // The Undo or Redo going through a group of steps, or null.
    CUndoGroupRun* m_pUndoGroupRun = nullptr;
    // Run once when the Undo of a group going on now ends.
    std::function<void()> m_afterUndoGroupRun;
    // The Paste, Cut or Clear All going on in steps, or null.
    CSlicedEditRun* m_pSlicedEdit = nullptr;
    // The Match Brace search going on, or null.
    CBraceSearchRun* m_pBraceSearch = nullptr;
    // The Word Wrap change going on, or null.
    CWordWrapRun* m_pWordWrap = nullptr;
    // The long search of Find Next or Find Previous going on, or null.
    CFindRun* m_pFindRun = nullptr;
    void EndFindRun();
    // Ends a long search with the selection and the search's round as they
    // were before it.
    void StopFindRun();
    // Selects a match and moves the find dialog off it.
    void SelectFound(long nFound, long nEnd);
};
