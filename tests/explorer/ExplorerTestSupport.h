// Helpers of the explorer's window tests: reading the tree's nodes by text,
// their kinds and children, and opening a node the way a user does, by
// selecting it and pressing the Right key in the tree. Test main thread only.
#pragma once

#include "explorer/SchemaView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <vector>

namespace explorertest
{
// The first child of hParent whose text is text, or null.
inline HTREEITEM FindChild(const CSchemaView* view, HTREEITEM hParent, const QString& text)
{
    for (HTREEITEM h = view->GetChildItem(hParent); h; h = view->GetNextSiblingItem(h))
    {
        if (view->GetItemText(h) == text)
            return h;
    }
    return HTREEITEM();
}

inline std::vector<QString> ChildTexts(const CSchemaView* view, HTREEITEM hParent)
{
    std::vector<QString> texts;
    for (HTREEITEM h = view->GetChildItem(hParent); h; h = view->GetNextSiblingItem(h))
        texts.push_back(view->GetItemText(h));
    return texts;
}

inline std::vector<int> ChildKinds(const CSchemaView* view, HTREEITEM hParent)
{
    std::vector<int> kinds;
    for (HTREEITEM h = view->GetChildItem(hParent); h; h = view->GetNextSiblingItem(h))
        kinds.push_back(view->GetItemKind(h));
    return kinds;
}

inline void SendKey(QWidget* target, int nKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, nKey, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, nKey, modifiers);
    QApplication::sendEvent(target, &release);
}

// Lets events run until the explorer's folder load has ended (or 30 s
// passed); false when it still runs.
inline bool WaitForLoad(CSchemaView* view)
{
    QElapsedTimer timer;
    timer.start();
    while (view->IsLoading() && timer.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    return !view->IsLoading();
}

// Selects the node and presses Right in the tree, which opens it, and waits
// for a folder's load; true when it ended open and loaded.
inline bool OpenByKey(CSchemaView* view, HTREEITEM hItem)
{
    view->SelectItem(hItem);
    SendKey(view, Qt::Key_Right);
    WaitForLoad(view);
    return view->GetItemState(hItem, TVIS_EXPANDED | TVIS_EXPANDEDONCE) ==
           (TVIS_EXPANDED | TVIS_EXPANDEDONCE);
}

inline std::vector<QString> Texts(std::initializer_list<const char*> list)
{
    std::vector<QString> texts;
    for (const char* text : list)
        texts.push_back(QString::fromUtf8(text));
    return texts;
}
} // namespace explorertest
