// The font dialog: the user picks a face, style and size for a logical-font
// record. DoModal runs it through the modal seam (ui::RunModal, kind
// "FontDialog", text and caption = the window caption), so a test answers
// IDOK or IDCANCEL and may first set the dialog's font through the request's
// dialog object (a QFontDialog). OnInitDialog runs before the dialog is
// shown (or answered), with the window in place, so a subclass can set the
// caption there.
//
// UI thread only. Nothing throws. The record m_cf.lpLogFont points at is
// the caller's or m_lf; it must outlive DoModal.
#pragma once

#include "platform/ui/LogFont.h"

#include <QPointer>
#include <QString>

class QFontDialog;
class QWidget;

constexpr unsigned CF_SCREENFONTS = 0x00000001;
constexpr unsigned CF_PRINTERFONTS = 0x00000002;
constexpr unsigned CF_BOTH = CF_SCREENFONTS | CF_PRINTERFONTS;
constexpr unsigned CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr unsigned CF_EFFECTS = 0x00000100;
constexpr unsigned CF_FIXEDPITCHONLY = 0x00004000;
constexpr unsigned CF_SCALABLEONLY = 0x00020000;

struct CHOOSEFONT
{
    LOGFONT* lpLogFont = nullptr; // the initial font (with CF_INITTOLOGFONTSTRUCT) and the result
    unsigned Flags = 0;
    int iPointSize = 0; // the chosen size in tenths of a point
};

class CFontDialog
{
public:
    // Printer fonts are not offered here, so there is no printer argument.
    explicit CFontDialog(const LOGFONT* lplfInitial = nullptr,
                         unsigned dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                         QWidget* pParentWnd = nullptr);
    virtual ~CFontDialog();
    CFontDialog(const CFontDialog&) = delete;
    CFontDialog& operator=(const CFontDialog&) = delete;

    // IDOK when the user chose a font (then *m_cf.lpLogFont holds it), else IDCANCEL.
    virtual int DoModal();

    // The chosen font's parts.
    void GetCurrentFont(LOGFONT* lplf) const;
    QString GetFaceName() const;
    int GetSize() const; // tenths of a point
    int GetWeight() const;
    bool IsBold() const;
    bool IsItalic() const;
    bool IsUnderline() const;
    bool IsStrikeOut() const;

    // The window caption; effective while the dialog exists (from OnInitDialog on).
    void SetWindowText(const QString& text);
    QString GetWindowText() const;
    // The dialog window while DoModal runs; null otherwise.
    QFontDialog* GetDialog() const;

    CHOOSEFONT m_cf;
    LOGFONT m_lf;

protected:
    virtual bool OnInitDialog();

private:
    QWidget* m_pParentWnd = nullptr;
    QPointer<QFontDialog> m_dialog;
};
