// COrvaneDoc: the SQL document of one query window, made by the query
// window's document template together with its CChildFrame and CQryView.
// For now it carries what the query window's creation uses — its title,
// the class library's m_bEmbedded flag and the pointer to its window; the
// document's own behaviour (loading, saving, the save prompt, titles built
// from the connection) comes with the SQL editor. UI thread only.
#pragma once

#include "platform/ui/Document.h"

class CChildFrame;

class COrvaneDoc : public CDocument
{
public:
    COrvaneDoc() = default;
    ~COrvaneDoc() override;

    CChildFrame* m_pChildFrame = nullptr; // the window that shows the document
};
