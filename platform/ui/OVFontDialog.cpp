/*
 * Lets the base dialog set itself up first, then puts the caller's caption on the window as its
 * title.
 */
#include "platform/ui/OVFontDialog.h"

COVFontDialog::COVFontDialog(LOGFONT* logFont)
    : CFontDialog(logFont, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT, nullptr)
{
    if (logFont)
        m_cf.lpLogFont = logFont;
}

COVFontDialog::~COVFontDialog() = default;

bool COVFontDialog::OnInitDialog()
{
    CFontDialog::OnInitDialog();
    SetWindowText(m_strCaption);
    return true;
}
