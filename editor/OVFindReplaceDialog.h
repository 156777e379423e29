// COVFindReplaceDialog: the program's one modeless Find / Replace dialog,
// shared by the SQL editor and the results pane's text. It has combo boxes
// with histories (General\Find "Find_0".."Find_20" and "Replace_0"..), the
// whole-word and match-case checks, the direction (Find) or the scope of
// Replace All (Replace), and keeps its options under General\Find.
//
// The dialog does not search: each button tells its owner
// (CFindReplaceOwner) what was asked for, and the owner reads the texts and
// flags (FindNext, ReplaceCurrent, ReplaceAll, IsTerminating, ...) as a
// common find dialog's owner does. The owner is the parent widget given to
// Create, so it outlives the dialog; the dialog deletes itself when it is
// closed (Close, Esc, or its parent going).
//
// The find state (RichEditFindState) is one per process, as the open
// dialog is one per process: the editor and the results pane keep their
// last find text, replace text and flags there. g_bFindReplaceUsed says a
// search or replace was carried out since the dialog opened: only then are
// the histories and options written when the dialog goes.
//
// UI thread only; nothing here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class COVFindReplaceDialog;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;
class QWindow;

// Who answers the dialog's buttons.
class CFindReplaceOwner
{
public:
    virtual ~CFindReplaceOwner() = default;
    // A button was pressed (or the dialog is closing: IsTerminating).
    virtual void OnFindReplaceMessage(COVFindReplaceDialog* pDialog) = 0;
    // The dialog became active (bActive) or lost the activation.
    virtual void OnFindReplaceActivate(COVFindReplaceDialog* pDialog, bool bActive) = 0;
};

// The process's text find state.
struct RichEditFindState
{
    QPointer<COVFindReplaceDialog> pFindReplaceDlg; // the open dialog, if any
    bool bFindOnly = true;                          // it is the Find dialog
    QString strFind;
    QString strReplace;
    bool bCase = false;
    bool bNext = true; // searching down
    bool bWord = false;
};
RichEditFindState& GetRichEditFindState();

// A find or replace was carried out since the dialog opened.
extern int g_bFindReplaceUsed;

// The options section of the dialog.
inline const char* const kFindSection = "General\\Find";

class COVFindReplaceDialog : public QDialog
{
public:
    COVFindReplaceDialog();
    ~COVFindReplaceDialog() override;

    // Makes the window: Find (bFindDialogOnly) or Replace, proposing the
    // two texts, parented to and answered by pOwner's widget. FALSE when no
    // window was made.
    BOOL Create(BOOL bFindDialogOnly, const QString& strFind, const QString& strReplace,
                QWidget* pParentWnd, CFindReplaceOwner* pOwner);

    // Moves the combos' texts to the top of their histories, after a search.
    static void UpdateHistory(COVFindReplaceDialog* pDialog);

    // What was asked for, as the owner reads it.
    QString GetFindString() const;
    QString GetReplaceString() const;
    BOOL SearchDown() const;
    BOOL MatchCase() const;
    BOOL MatchWholeWord() const;
    BOOL FindNext() const { return m_nAsked == Asked::FindNext; }
    BOOL ReplaceCurrent() const { return m_nAsked == Asked::Replace; }
    BOOL ReplaceAll() const { return m_nAsked == Asked::ReplaceAll; }
    BOOL IsTerminating() const { return m_nAsked == Asked::Terminating; }
    // Replace All acts on the selection only.
    BOOL IsSelectionScope() const;

    // A Find dialog's Up and Down buttons.
    void SetDirectionDown(BOOL bDown);
    // A Replace dialog's scope for an editor selection that spans lines
    // (Selection, with only Replace All usable) or not (Active document).
    void SetMultiLineSelection(BOOL bMultiLine);
    // Brings the dialog up, centred over its main window, and active.
    void ShowAndActivate();
    // The dialog's latest activation came from pWindow's top-level window
    // (that window had the keys last before the dialog took them).
    BOOL IsActivatedFrom(const QWidget* pWindow) const;

    // The controls, for the owner's placement and for tests.
    QComboBox* FindCombo() const { return m_pFindCombo; }
    QComboBox* ReplaceCombo() const { return m_pReplaceCombo; }
    QCheckBox* WholeWordCheck() const { return m_pWholeWord; }
    QCheckBox* MatchCaseCheck() const { return m_pMatchCase; }
    QRadioButton* UpRadio() const { return m_pUp; }
    QRadioButton* DownRadio() const { return m_pDown; }
    QRadioButton* ActiveDocumentRadio() const { return m_pActiveDocument; }
    QRadioButton* SelectionRadio() const { return m_pSelection; }
    QPushButton* FindNextButton() const { return m_pFindNext; }
    QPushButton* ReplaceButton() const { return m_pReplace; }
    QPushButton* ReplaceAllButton() const { return m_pReplaceAll; }
    QPushButton* CloseButton() const { return m_pClose; }

    int m_bMultiLineSelection = 0;
    int m_bFindOnly = 1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Asked
    {
        None,
        FindNext,
        Replace,
        ReplaceAll,
        Terminating
    };

    void BuildControls();
    void OnFindTextChange();
    void OnScopeChange();
    void Ask(Asked asked);
    // Writes the histories and options once, after a search, as the
    // window goes.
    void OnDestroy();

    CFindReplaceOwner* m_pOwner = nullptr;
    // The window of the program that had the keys before this dialog; none
    // when another program had them.
    QPointer<QWindow> m_pActivatedFrom;
    Asked m_nAsked = Asked::None;
    bool m_bDestroyed = false;
    QLabel* m_pReplaceLabel = nullptr;
    QComboBox* m_pFindCombo = nullptr;
    QComboBox* m_pReplaceCombo = nullptr;
    QCheckBox* m_pWholeWord = nullptr;
    QCheckBox* m_pMatchCase = nullptr;
    QRadioButton* m_pUp = nullptr;
    QRadioButton* m_pDown = nullptr;
    QRadioButton* m_pActiveDocument = nullptr;
    QRadioButton* m_pSelection = nullptr;
    QPushButton* m_pFindNext = nullptr;
    QPushButton* m_pReplace = nullptr;
    QPushButton* m_pReplaceAll = nullptr;
    QPushButton* m_pClose = nullptr;
};
