// The status bar of a frame window: a row of panes, each with a command id,
// a style, a width and a text. Pane 0 is usually the stretchy message pane
// and the others are indicators whose texts the frame's update handlers set.
//
// A CStatusBar object is separate from its window: the frame keeps the object
// as a member, and the window (a QStatusBar with one label per pane) belongs
// to the frame's widget tree. The object outlives its window when the frame
// is being destroyed; calls on it then answer FALSE (or nothing) instead of
// touching a deleted widget.
//
// UI thread only. Pane calls with an index outside the panes throw
// std::out_of_range; the program reaches them through COVStatusBar, which
// catches everything.
#pragma once

#include <QPointer>
#include <QString>

#include <vector>

class CCmdTarget;
class QLabel;
class QStatusBar;
class QWidget;

// Indicator ids. ID_SEPARATOR marks a pane that is reached by index only;
// the key indicators show their texts while their update handlers enable them.
// (Ids are UINT in the command routing; all of these fit an int.)
constexpr int ID_SEPARATOR = 0;
constexpr int ID_INDICATOR_EXT = 0xE700;
constexpr int ID_INDICATOR_CAPS = 0xE701;
constexpr int ID_INDICATOR_NUM = 0xE702;
constexpr int ID_INDICATOR_SCRL = 0xE703;
constexpr int ID_INDICATOR_OVR = 0xE704;
constexpr int ID_INDICATOR_REC = 0xE705;

// The control id a frame gives its status bar.
constexpr int AFX_IDW_STATUS_BAR = 0xE801;

// Pane styles.
constexpr unsigned SBPS_NORMAL = 0x0000;
constexpr unsigned SBPS_NOBORDERS = 0x0100;
constexpr unsigned SBPS_POPOUT = 0x0200;
constexpr unsigned SBPS_DISABLED = 0x04000000;
constexpr unsigned SBPS_STRETCH = 0x08000000;

class CStatusBar
{
public:
    CStatusBar() = default;
    virtual ~CStatusBar();
    CStatusBar(const CStatusBar&) = delete;
    CStatusBar& operator=(const CStatusBar&) = delete;

    // Creates the bar's window as a child of parent; a QMainWindow parent
    // takes it as its status bar. FALSE when the window exists already or
    // there is no parent.
    bool Create(QWidget* parent, int nID = AFX_IDW_STATUS_BAR);

    // Replaces the panes by one per id. A separator pane starts empty and a
    // quarter of the screen wide, and the first one stretches without borders;
    // another id starts with its indicator text ("CAP", "NUM", "SCRL", ...,
    // empty for an id without one) and as wide as that text.
    bool SetIndicators(const int* lpIDArray, int nIDCount);

    int GetCount() const { return static_cast<int>(m_panes.size()); }
    int CommandToIndex(int nIDFind) const; // -1 when no pane has the id
    int GetItemID(int nIndex) const;

    // cxWidth is the width of the pane's text area in pixels.
    void SetPaneInfo(int nIndex, int nID, unsigned nStyle, int cxWidth);
    void GetPaneInfo(int nIndex, int& nID, unsigned& nStyle, int& cxWidth) const;
    unsigned GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, unsigned nStyle);

    // Stores the text, which the pane's label holds at once. With bUpdate
    // the first text set in a turn of the event loop is painted at once, the
    // ones after it with the window's next paint; without, all wait for it.
    // FALSE when the bar has no window.
    bool SetPaneText(int nIndex, const QString& lpszNewText, bool bUpdate = true);
    QString GetPaneText(int nIndex) const;

    // The tooltip of a pane (a query window repeats its long message there).
    void SetPaneTipText(int nIndex, const QString& text);
    QString GetPaneTipText(int nIndex) const;

    // Refreshes every pane that has an id through the update handlers that
    // pTarget's command routing finds (Enable shows or hides the text,
    // SetCheck pops the pane out, SetText sets the text); a pane without a
    // handler keeps its state, except that a key indicator nobody enables
    // shows no text, since the lock keys' state cannot be read on this
    // platform. Frames call it when the program goes idle.
    virtual void OnUpdateCmdUI(CCmdTarget* pTarget, bool bDisableIfNoHndler);

    // The bar's window, or null before Create and after it was destroyed.
    QStatusBar* GetControl() const;
    bool IsWindow() const { return !m_bar.isNull(); }

    // The built-in text of an indicator id; empty for other ids.
    static QString GetIndicatorText(int nID);

private:
    struct Pane
    {
        int nID = ID_SEPARATOR;
        unsigned nStyle = SBPS_NORMAL;
        int cxText = 0;
        QString strText;
        QString strTip;
        QPointer<QLabel> label;
        bool bStretchLaidOut = false; // the label was laid out with a stretch factor
    };

    const Pane& PaneAt(int nIndex) const;
    Pane& PaneAt(int nIndex);
    void RebuildPanes();
    void ApplyPane(int nIndex);
    int TextWidth(const QString& text) const;

    QPointer<QStatusBar> m_bar;
    std::vector<Pane> m_panes;
    bool m_bPaintedThisTurn = false; // a text was painted at once in this turn
};
