// Command targets: objects that handle command ids (menu items, toolbar
// buttons, accelerators) through a command map of handlers and update
// handlers. A window class registers its entries in its constructor:
//
//     ON_COMMAND(ID_FILE_SAVE, &CMyView::OnFileSave);
//     ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, &CMyView::OnUpdateFileSave);
//     ON_COMMAND_RANGE(ID_FIRST, ID_LAST, [this](UINT nID) { ... });
//
// A later registration of the same id takes precedence over an earlier one,
// so a derived class's constructor overrides what its base registered.
// OnCmdMsg offers a command to this target's own map; frames and views
// override it to route further (view, frame, main frame, application).
//
// UI thread only. Handlers may throw; whoever dispatches the command
// contains the exception (see CCommandManager and CWnd).
#pragma once

#include "platform/ui/WinTypes.h"

#include <functional>
#include <vector>

class CCmdTarget;
class CCmdUI;

// Notification codes of OnCmdMsg.
constexpr int CN_COMMAND = 0;            // run the command's handler
constexpr int CN_UPDATE_COMMAND_UI = -1; // pExtra is the CCmdUI to update

// Passed to OnCmdMsg to ask whether a handler exists without running it.
struct AFX_CMDHANDLERINFO
{
    CCmdTarget* pTarget = nullptr; // the target that has the handler
};

class CCmdTarget
{
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Offers command nID to this target's map. With nCode CN_COMMAND it runs
    // the handler (or, with pHandlerInfo, only reports that one exists); with
    // CN_UPDATE_COMMAND_UI it runs the update handler on the CCmdUI in pExtra.
    // TRUE when handled: a command handler ran (an ON_COMMAND_EX handler
    // answers itself), or an update handler ran without calling
    // ContinueRouting.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
    void ON_COMMAND(UINT nID, std::function<void()> handler);
    void ON_COMMAND_RANGE(UINT nFirst, UINT nLast, std::function<void(UINT)> handler);
    // The handler answers FALSE to let routing go on to the next target.
    void ON_COMMAND_EX(UINT nID, std::function<BOOL(UINT)> handler);
    void ON_COMMAND_EX_RANGE(UINT nFirst, UINT nLast, std::function<BOOL(UINT)> handler);
    void ON_UPDATE_COMMAND_UI(UINT nID, std::function<void(CCmdUI*)> handler);
    void ON_UPDATE_COMMAND_UI_RANGE(UINT nFirst, UINT nLast, std::function<void(CCmdUI*)> handler);

    // Member-function forms; T is the class that declares the handler.
    template <class T> void ON_COMMAND(UINT nID, void (T::*pmf)())
    {
        T* self = static_cast<T*>(this);
        ON_COMMAND(nID, std::function<void()>([self, pmf] { (self->*pmf)(); }));
    }
    template <class T> void ON_COMMAND_RANGE(UINT nFirst, UINT nLast, void (T::*pmf)(UINT))
    {
        T* self = static_cast<T*>(this);
        ON_COMMAND_RANGE(nFirst, nLast,
                         std::function<void(UINT)>([self, pmf](UINT nID) { (self->*pmf)(nID); }));
    }
    template <class T> void ON_COMMAND_EX(UINT nID, BOOL (T::*pmf)(UINT))
    {
        ON_COMMAND_EX_RANGE(nID, nID, pmf);
    }
    template <class T> void ON_COMMAND_EX_RANGE(UINT nFirst, UINT nLast, BOOL (T::*pmf)(UINT))
    {
        T* self = static_cast<T*>(this);
        ON_COMMAND_EX_RANGE(
            nFirst, nLast,
            std::function<BOOL(UINT)>([self, pmf](UINT nID) { return (self->*pmf)(nID); }));
    }
    template <class T> void ON_UPDATE_COMMAND_UI(UINT nID, void (T::*pmf)(CCmdUI*))
    {
        ON_UPDATE_COMMAND_UI_RANGE(nID, nID, pmf);
    }
    template <class T>
    void ON_UPDATE_COMMAND_UI_RANGE(UINT nFirst, UINT nLast, void (T::*pmf)(CCmdUI*))
    {
        T* self = static_cast<T*>(this);
        ON_UPDATE_COMMAND_UI_RANGE(
            nFirst, nLast,
            std::function<void(CCmdUI*)>([self, pmf](CCmdUI* pCmdUI) { (self->*pmf)(pCmdUI); }));
    }

private:
    enum class EntryKind
    {
        Command,
        CommandEx,
        Update
    };
    struct Entry
    {
        EntryKind kind;
        UINT nFirst;
        UINT nLast;
        std::function<void(UINT)> command;
        std::function<BOOL(UINT)> commandEx;
        std::function<void(CCmdUI*)> update;
    };

    std::vector<Entry> m_entries; // in registration order; searched newest first
};
