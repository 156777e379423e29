#include "explorer/SchemaOptionsDlg.h"

#include "platform/registry/Profile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
const QString kSection = QStringLiteral("Options\\Object Explorer");

constexpr int IDC_INCLUDE_COL_NAMES = 1135;
constexpr int IDC_INCLUDE_SCHEMA_AND_TABLE = 1136;
constexpr int IDC_SHOW_LINES = 1042;
constexpr int IDC_FULL_ROW_SELECT = 1181;
constexpr int IDC_NEITHER_STYLE = 1182;
constexpr int IDC_HIDE = 1040;
constexpr int IDC_EXPAND_ALL = 1041;
} // namespace

CSchemaOptionsDlg::CSchemaOptionsDlg(QWidget* parent, bool bVistaOrLater) : QDialog(parent)
{
    m_bIncludeColNames = GetProfileInt(kSection, QStringLiteral("Include Col Names in SQL"), 1);
    m_bIncludeSchemaAndTable =
        GetProfileInt(kSection, QStringLiteral("Include Schema and TN when Copy Cols"), 1);
    m_bShowLines = GetProfileInt(kSection, QStringLiteral("Show Lines"), 0);
    m_bFullRowSelect = m_bShowLines ? 0
                                    : GetProfileInt(kSection, QStringLiteral("Full Row Select"),
                                                    bVistaOrLater ? 1 : 0);
    m_bNeitherStyle = (!m_bShowLines && !m_bFullRowSelect) ? 1 : 0;
    m_bHide = GetProfileInt(kSection, QStringLiteral("Hide"), 0);
    m_bExpandAll = GetProfileInt(kSection, QStringLiteral("Expand All"), 0);

    setWindowTitle(QStringLiteral("Object Explorer"));
    auto* layout = new QVBoxLayout(this);
    auto addBox = [this, layout](const QString& title)
    {
        auto* box = new QGroupBox(title, this);
        auto* boxLayout = new QVBoxLayout(box);
        layout->addWidget(box);
        return boxLayout;
    };
    auto addButton = [](QVBoxLayout* box, QAbstractButton* button, int nID)
    {
        button->setProperty("ovControlId", nID);
        box->addWidget(button);
    };
    QVBoxLayout* general = addBox(QStringLiteral("General"));
    addButton(general,
              new QCheckBox(QStringLiteral("&Include column name(s) in the SELECT\ncommand when "
                                           "selecting a table or view"),
                            this),
              IDC_INCLUDE_COL_NAMES);
    addButton(general,
              new QCheckBox(QStringLiteral("I&nclude schema (object owner), if any and\ntable "
                                           "name when copying column name(s)"),
                            this),
              IDC_INCLUDE_SCHEMA_AND_TABLE);
    QVBoxLayout* style = addBox(QStringLiteral("Style"));
    addButton(style, new QRadioButton(QStringLiteral("&Show lines"), this), IDC_SHOW_LINES);
    addButton(style, new QRadioButton(QStringLiteral("&Full-row select"), this),
              IDC_FULL_ROW_SELECT);
    addButton(style, new QRadioButton(QStringLiteral("Neithe&r"), this), IDC_NEITHER_STYLE);
    QVBoxLayout* other = addBox(QStringLiteral("Other"));
    addButton(other, new QCheckBox(QStringLiteral("&Hide"), this), IDC_HIDE);
    addButton(
        other,
        new QCheckBox(QStringLiteral("&Expand all items when printing and print previewing"), this),
        IDC_EXPAND_ALL);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    DoDataExchange(false);
}

QAbstractButton* CSchemaOptionsDlg::Control(int nID) const
{
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
    {
        if (button->property("ovControlId").toInt() == nID)
            return button;
    }
    return nullptr;
}

void CSchemaOptionsDlg::DoDataExchange(bool bSave)
{
    const std::pair<int, int*> controls[] = {
        {IDC_INCLUDE_COL_NAMES, &m_bIncludeColNames},
        {IDC_INCLUDE_SCHEMA_AND_TABLE, &m_bIncludeSchemaAndTable},
        {IDC_SHOW_LINES, &m_bShowLines},
        {IDC_FULL_ROW_SELECT, &m_bFullRowSelect},
        {IDC_NEITHER_STYLE, &m_bNeitherStyle},
        {IDC_HIDE, &m_bHide},
        {IDC_EXPAND_ALL, &m_bExpandAll}};
    for (const auto& [nID, pValue] : controls)
    {
        QAbstractButton* button = Control(nID);
        if (!button)
            continue;
        if (bSave)
            *pValue = button->isChecked() ? 1 : 0;
        else if (*pValue)
            button->setChecked(true);
    }
}

int CSchemaOptionsDlg::DoModal()
{
    if (ui::RunDialogModal(*this, QStringLiteral("CSchemaOptionsDlg"), windowTitle()) != IDOK)
        return IDCANCEL;
    DoDataExchange(true);
    return IDOK;
}

void StoreSchemaOptions(const CSchemaOptionsDlg& dialog)
{
    WriteProfileInt(kSection, QStringLiteral("Include Col Names in SQL"),
                    dialog.m_bIncludeColNames);
    WriteProfileInt(kSection, QStringLiteral("Include Schema and TN when Copy Cols"),
                    dialog.m_bIncludeSchemaAndTable);
    WriteProfileInt(kSection, QStringLiteral("Show Lines"), dialog.m_bShowLines);
    WriteProfileInt(kSection, QStringLiteral("Full Row Select"),
                    dialog.m_bShowLines ? 0 : dialog.m_bFullRowSelect);
    WriteProfileInt(kSection, QStringLiteral("Hide"), dialog.m_bHide);
    WriteProfileInt(kSection, QStringLiteral("Expand All"), dialog.m_bExpandAll);
}
