// The wait cursor over the whole application for the life of the object.
// Objects nest: the cursor returns to the arrow when the last one goes.
// Message boxes show the arrow while they are open. UI thread only.
#pragma once

class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // Shows the wait cursor again after something in between changed it.
    void Restore();
};
