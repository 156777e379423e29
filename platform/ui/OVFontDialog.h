// COVFontDialog: the font dialog with a caption chosen by the caller, used by
// the font commands of the editor ("Editor Font"), the result grids
// ("Grid Font"), text results ("Results in Text Font") and the object
// explorer ("Object Explorer Font"). The caller assigns m_strCaption and
// calls DoModal; on IDOK the record given to the constructor holds the
// chosen font. UI thread only; nothing throws.
#pragma once

#include "platform/ui/FontDialog.h"

#include <QString>

class COVFontDialog : public CFontDialog
{
public:
    // Screen fonts, starting from *logFont, which also receives the result;
    // no parent window.
    explicit COVFontDialog(LOGFONT* logFont);
    ~COVFontDialog() override;

    QString m_strCaption; // the window caption; an empty one shows an empty title bar

protected:
    bool OnInitDialog() override;
};
