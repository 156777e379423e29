// The re-bar: a strip of bands along the top of a frame, each band a
// caption and a child control (a query window's catalog selector sits in
// one). Bands can be shown and hidden one by one. The bar belongs to its Qt
// parent. UI thread only; nothing here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

constexpr int AFX_IDW_REBAR = 0xE804;

// Band style: the band starts a new row.
constexpr UINT RBBS_BREAK = 0x00000001;

class CReBar : public QWidget
{
public:
    CReBar();
    ~CReBar() override;

    // Makes the bar a child of pParentWnd with the control id nID.
    BOOL Create(QWidget* pParentWnd, int nID = AFX_IDW_REBAR);
    // Adds pBar as a band with the caption text. FALSE before Create or
    // without a control.
    BOOL AddBar(QWidget* pBar, const QString& lpszText, UINT dwStyle = RBBS_BREAK);

    int GetBandCount() const { return m_nBands; }
    // The caption of the band that holds pBar, or null.
    QLabel* GetBandLabel(const QWidget* pBar) const;

private:
    QHBoxLayout* m_pLayout = nullptr;
    int m_nBands = 0;
};
