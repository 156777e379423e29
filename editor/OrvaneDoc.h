// COrvaneDoc: the SQL document of one query window, made by the query
// windows' document template together with its window and CQryView. It
// knows its window only as its CEditorHost (editor/EditorHost.h), which the
// window hands over once it is made; without one (a document on its own)
// the title is the name alone and nothing reaches the program.
// The text itself lives in the editor view's control; the document gives
// the window its title, opens and saves .sql files, asks whether changes
// are to be saved, and remembers the status of its file at the last load or
// save so the window can notice changes made outside the program.
//
// Saving writes a temporary file beside the target and renames it over the
// target, so a failed save leaves the old file as it was. Load and save
// failures are reported to the user (or to the command-line batch log) and
// answered with FALSE; nothing here throws. UI thread only.
//
// A large file loads without holding up the window: it is read and decoded
// on a thread (CSqlFileLoader) and then goes into the editor in slices from
// the event loop, the editor taking no input meanwhile. Until it is all in,
// the document is not modified and is never saved half: a save, and taking
// the text for a run, first wait for the rest. The file counts as loaded
// (status, title, connection entries) once the whole text is in; a read
// that fails on the thread is reported then, the editor keeps its text and
// the document its former path.
//
// A window nobody sees (a run without a display, CQryView::NobodySees) never
// shows its text: the document holds the file's text itself, as a run reads
// it, and the editor stays empty. The editor's document would cost a block
// for every line and the room its text grew into, and a run would read its
// text out of it as one more copy.
#pragma once

#include "common/CommandIds.h"
#include "editor/SqlFile.h"
#include "editor/SqlFileLoader.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Document.h"

#include <QPointer>

#include <memory>

class CCmdUI;
class CEditorHost;
class CFrameWnd;
class CQryView;

class COrvaneDoc : public CDocument
{
public:
    COrvaneDoc();
    ~COrvaneDoc() override;

    // Title: caption + " - " + name + " - (" + excerpt + ")". An empty text
    // rebuilds the title from the name it has and the text of the window's
    // current run; a new window's "Untitled_<n> - (New Query)" keeps
    // "New Query" as excerpt; any other text is the name, with the editor's
    // selection (or whole text) as excerpt.
    void SetTitle(const QString& lpszTitle) override;
    // The name alone, without the "*" marker, as prompts and file dialogs
    // show it during a save or close; the window caption is not touched.
    void SetBareTitle(const QString& lpszTitle);
    void SetPathName(const QString& lpszPathName, BOOL bAddToMRU = TRUE) override;
    // The "*" of the title and the save question at Close go together: a
    // document the program marks modified shows "*" at once, and marking it
    // unmodified (a load, a save, a new text) takes the "*" away. Undo back
    // to the saved text leaves the "*", and Close still asks.
    void SetModifiedFlag(BOOL bModified = TRUE) override;
    // The excerpt made again from the editor's text as it changes, while
    // the title is the composed one (not the bare name of a save or close).
    void RefreshTitleExcerpt();

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const QString& lpszPathName) override;
    // Loads a SQL file into pDocument's editor. Without bForce, the file the
    // document already shows is read again only when its time or size
    // changed. FALSE when it cannot be loaded (the failure was reported).
    static BOOL LoadFile(const QString& lpszPathName, COrvaneDoc* pDocument, BOOL bForce);
    // Files of this many bytes or more load in slices (see above).
    static constexpr qint64 kSlicedLoadBytes = 1000000;
    // True while a file is still being read or put into the editor.
    bool IsLoading() const { return !m_strLoadingPath.isEmpty(); }
    // Completes a load under way at once: waits for the read and puts the
    // rest of the text in. FALSE when the load failed (reported).
    BOOL FinishLoading();
    // Whether the document holds its file's text for a window nobody sees
    // (see above), and that text: the file's as a run of the editor would
    // read it (DocumentPlainText), without the white space that ends it
    // when more than a title's excerpt is left (a run trims every batch, so
    // a script that is one batch is run as this text, not a trimmed copy).
    bool HoldsText() const { return m_bHoldsText; }
    const QString& HeldText() const { return m_heldText; }
    // Writes the editor's text to the file (tabs as blanks when Options\Editor
    // "Save Tabs As Spaces" is set); FALSE when the write failed (reported).
    virtual BOOL OnSaveDocument(const QString& lpszPathName);

    // Close and save steps. SaveModified and CanCloseFrame answer FALSE when
    // the window must stay open (the user cancelled, or the save failed).
    BOOL CanCloseFrame(CFrameWnd* pFrame) override;
    BOOL SaveModified();
    BOOL PromptSaveChanges();
    // Saves under lpszPathName; an empty path asks for one with the Save As
    // dialog. With bReplace the document takes the name on success.
    BOOL DoSave(const QString& lpszPathName, BOOL bReplace = TRUE);
    BOOL SaveToCurrentPath();

    void OnFileSave();
    void OnFileSaveAs();
    void OnSaveAllQueries();
    void OnUpdateFileSave(CCmdUI* pCmdUI);
    void OnUpdateSaveAllQueries(CCmdUI* pCmdUI);

    // The window's editor, or null.
    CQryView* GetQryView() const;

    // The window that shows the document; null until it hands itself over.
    void SetEditorHost(CEditorHost* pHost) { m_pHost = pHost; }
    CEditorHost* GetEditorHost() const { return m_pHost; }

    int m_bTitleMarked = 0;     // the title carries the "*" marker
    SqlFileStatus m_fileStatus; // the file at the last load or save
    bool m_bCrLfFile = false;   // the file's lines end with CR LF
    // The encoding the file was read in, which a save keeps.
    SqlFileEncoding m_encoding = SqlFileEncoding::Utf8;

private:
    // Records a loaded or saved file: status, title, marker, and the state
    // file's entries of the window's connection.
    void RecordFile(const QString& path);
    // The editor's text the excerpt is made from: its selection, or the
    // start of its text (16 characters at most, enough to tell it is longer).
    QString EditorExcerptText() const;
    void ReportLoadFailure(const QString& message);
    // A file that mixes UTF-8 with other bytes at nLine, or a UTF-16 file
    // (bUtf16) that is not UTF-16 there: a command-line run refuses it
    // (reported as a load failure, answering false); a window opened by the
    // user warns and takes it (true).
    bool AcceptMixedEncoding(const QString& path, int nLine, bool bUtf16);
    // The folder the Save As dialog starts in.
    QString GetFileDialogFolder() const;
    // Asks for a file name; empty when cancelled.
    QString AskSaveAsPath(const QString& proposed) const;

    // Takes text as the file's for a window nobody sees, or lets go of a
    // text held before.
    void HoldText(QString text);
    void DropHeldText();
    // The steps of a load in slices.
    void StartSlicedLoad(const QString& path, CQryView* view);
    void OnFileRead(CSqlFileLoader::Result result);
    void EndSlicedLoad(bool bComplete);
    // Ends a load under way; with bRestore the editor gets back the text it
    // held before.
    void CancelLoad(bool bRestore = true);
    // Esc during a load: the load stops and the document is as before it.
    void StopLoadOnEsc();
    // Esc and the load's progress in the status bar, while a load goes on.
    void WatchLoad(CQryView* view);
    void EndLoadWatch();

    CEditorHost* m_pHost = nullptr;
    QString m_strTitleName; // the name part of the title, "*" included
    std::unique_ptr<CSqlFileLoader> m_pLoader;
    QString m_strLoadingPath;    // the file being loaded; empty when none
    QString m_strPathBeforeLoad; // the path to go back to when it fails
    QPointer<CQryView> m_pLoadingView;
    bool m_bLoadFailed = false;
    bool m_bCrLfBeforeLoad = false;
    SqlFileEncoding m_encodingBeforeLoad = SqlFileEncoding::Utf8;
    QObject* m_pLoadWatch = nullptr;
    QString m_heldText;
    bool m_bHoldsText = false;
};
