#include "explorer/ObjectFilterSettingsDlg.h"

#include "common/ComboHistory.h"
#include "explorer/ObjectFilter.h"
#include "explorer/SchemaView.h"
#include "platform/registry/Profile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
constexpr int IDC_NAME_OPERATOR = 1117;
constexpr int IDC_SCHEMA_FILTER = 1118;
constexpr int IDC_SCHEMA_OPERATOR = 1119;
constexpr int IDC_NAME_FILTER = 1120;
constexpr int IDC_RESET_ALL = 1121;
constexpr int IDC_NAME_MATCH_CASE = 1145;
constexpr int IDC_NAME_WHOLE_WORD = 1146;
constexpr int IDC_SCHEMA_MATCH_CASE = 1147;
constexpr int IDC_SCHEMA_WHOLE_WORD = 1148;

const QString kHistorySection = QStringLiteral("Object Explorer\\Filter Strings");
constexpr int kHistorySize = 21;

QStringList ReadHistory(const QString& prefix)
{
    QStringList history;
    for (int i = 0; i < kHistorySize; ++i)
    {
        const QString entry =
            GetProfileString(kHistorySection, QStringLiteral("%1_%2").arg(prefix).arg(i));
        if (!entry.isEmpty())
            history.append(entry);
    }
    return history;
}

// The text goes to the top, its other copies go, at most 21 stay.
void SaveHistory(const QString& prefix, const QString& text)
{
    QStringList history = ReadHistory(prefix);
    if (!text.isEmpty())
    {
        history.removeAll(text);
        history.prepend(text);
    }
    for (int i = 0; i < kHistorySize; ++i)
        WriteProfileString(kHistorySection, QStringLiteral("%1_%2").arg(prefix).arg(i),
                           i < history.size() ? std::optional<QString>(history.at(i))
                                              : std::nullopt);
}

// "*" stands for every name: no filter.
QString FilterTextOf(const QComboBox* combo)
{
    const QString text = combo->currentText();
    return text == QLatin1String("*") ? QString() : text;
}
} // namespace

CObjectFilterSettingsDlg::CObjectFilterSettingsDlg(CSchemaView* view, QWidget* parent)
    : QDialog(parent), m_pView(view)
{
    const HTREEITEM hItem = m_pView ? m_pView->GetSelectedItem() : HTREEITEM();
    if (hItem)
        m_nFolderKind = m_pView->GetItemKind(hItem);
    QString title = QStringLiteral("Object Explorer Filter Settings");
    if (hItem)
    {
        QString itemText = m_pView->GetItemText(hItem);
        const qsizetype nSuffix = itemText.indexOf(QLatin1String(" ("));
        if (nSuffix >= 0)
            itemText.truncate(nSuffix);
        title = itemText + QStringLiteral(" - ") + title;
    }
    setWindowTitle(title);

    auto* layout = new QVBoxLayout(this);
    AddHalf(layout, QStringLiteral("Name"), IDC_NAME_OPERATOR, QStringLiteral("&Operator:"),
            IDC_NAME_FILTER, QStringLiteral("&Filter string(s)*:"), IDC_NAME_MATCH_CASE,
            QStringLiteral("Match &case"), IDC_NAME_WHOLE_WORD,
            QStringLiteral("Match &whole word"));
    AddHalf(layout, QStringLiteral("Schema (object owner), if any"), IDC_SCHEMA_OPERATOR,
            QStringLiteral("O&perator:"), IDC_SCHEMA_FILTER, QStringLiteral("Fil&ter string(s)*:"),
            IDC_SCHEMA_MATCH_CASE, QStringLiteral("Match ca&se"), IDC_SCHEMA_WHOLE_WORD,
            QStringLiteral("Match whole wor&d"));
    layout->addWidget(
        new QLabel(QStringLiteral("*Separate multiple filter strings by semicolon (;)."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* reset =
        buttons->addButton(QStringLiteral("&Reset All"), QDialogButtonBox::ResetRole);
    reset->setProperty("ovControlId", IDC_RESET_ALL);
    layout->addWidget(buttons);
    connect(reset, &QPushButton::clicked, this, [this] { OnResetAll(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    qobject_cast<QComboBox*>(Control(IDC_NAME_FILTER))
        ->addItems(ReadHistory(QStringLiteral("Name_Filter_String")));
    qobject_cast<QComboBox*>(Control(IDC_SCHEMA_FILTER))
        ->addItems(ReadHistory(QStringLiteral("Schema_Filter_String")));
    QString name;
    QString schema;
    if (hItem)
        m_pView->GetFolderFilter(m_nFolderKind, name, schema);
    LoadHalf(name, IDC_NAME_OPERATOR, IDC_NAME_FILTER, IDC_NAME_MATCH_CASE, IDC_NAME_WHOLE_WORD);
    LoadHalf(schema, IDC_SCHEMA_OPERATOR, IDC_SCHEMA_FILTER, IDC_SCHEMA_MATCH_CASE,
             IDC_SCHEMA_WHOLE_WORD);
}

void CObjectFilterSettingsDlg::AddHalf(QVBoxLayout* layout, const QString& title, int nOperatorId,
                                       const QString& operatorText, int nTextId,
                                       const QString& textText, int nCaseId,
                                       const QString& caseText, int nWordId,
                                       const QString& wordText)
{
    auto* box = new QGroupBox(title, this);
    auto* form = new QFormLayout(box);
    auto* op = new QComboBox(box);
    op->addItems(
        {QStringLiteral("Equals"), QStringLiteral("Contains"), QStringLiteral("Does not contain")});
    op->setProperty("ovControlId", nOperatorId);
    auto* text = new QComboBox(box);
    MakeHistoryComboBox(text);
    text->setProperty("ovControlId", nTextId);
    auto* matchCase = new QCheckBox(caseText, box);
    matchCase->setProperty("ovControlId", nCaseId);
    auto* wholeWord = new QCheckBox(wordText, box);
    wholeWord->setProperty("ovControlId", nWordId);
    auto* opLabel = new QLabel(operatorText, box);
    opLabel->setBuddy(op);
    auto* textLabel = new QLabel(textText, box);
    textLabel->setBuddy(text);
    form->addRow(opLabel, op);
    form->addRow(textLabel, text);
    form->addRow(matchCase);
    form->addRow(wholeWord);
    layout->addWidget(box);
    connect(op, &QComboBox::activated, this,
            [this, nOperatorId, nWordId] { OnOperatorChosen(nOperatorId, nWordId); });
}

QWidget* CObjectFilterSettingsDlg::Control(int nID) const
{
    for (QWidget* widget : findChildren<QWidget*>())
        if (widget->property("ovControlId").toInt() == nID)
            return widget;
    return nullptr;
}

void CObjectFilterSettingsDlg::LoadHalf(const QString& stored, int nOperatorId, int nTextId,
                                        int nCaseId, int nWordId)
{
    const ObjectFilterString filter = ReadObjectFilterString(stored);
    qobject_cast<QComboBox*>(Control(nOperatorId))->setCurrentIndex(filter.nOperator);
    qobject_cast<QCheckBox*>(Control(nCaseId))->setChecked(filter.bMatchCase);
    auto* wholeWord = qobject_cast<QCheckBox*>(Control(nWordId));
    wholeWord->setChecked(filter.bWholeWord);
    wholeWord->setEnabled(filter.nOperator != filterEquals);
    qobject_cast<QComboBox*>(Control(nTextId))->setCurrentText(filter.text);
}

void CObjectFilterSettingsDlg::OnOperatorChosen(int nOperatorId, int nWordId)
{
    Control(nWordId)->setEnabled(qobject_cast<QComboBox*>(Control(nOperatorId))->currentIndex() !=
                                 filterEquals);
}

void CObjectFilterSettingsDlg::OnResetAll()
{
    for (const int nId : {IDC_NAME_OPERATOR, IDC_SCHEMA_OPERATOR})
        qobject_cast<QComboBox*>(Control(nId))->setCurrentIndex(filterContains);
    for (const int nId : {IDC_NAME_FILTER, IDC_SCHEMA_FILTER})
        qobject_cast<QComboBox*>(Control(nId))->setCurrentText(QString());
    for (const int nId :
         {IDC_NAME_MATCH_CASE, IDC_NAME_WHOLE_WORD, IDC_SCHEMA_MATCH_CASE, IDC_SCHEMA_WHOLE_WORD})
        qobject_cast<QCheckBox*>(Control(nId))->setChecked(false);
    Control(IDC_NAME_WHOLE_WORD)->setEnabled(true);
    Control(IDC_SCHEMA_WHOLE_WORD)->setEnabled(true);
}

void CObjectFilterSettingsDlg::OnOK()
{
    CWaitCursor wait;
    auto half = [this](int nOperatorId, int nTextId, int nCaseId, int nWordId)
    {
        ObjectFilterString filter;
        filter.nOperator = qobject_cast<QComboBox*>(Control(nOperatorId))->currentIndex();
        filter.text = FilterTextOf(qobject_cast<QComboBox*>(Control(nTextId)));
        filter.bMatchCase = qobject_cast<QCheckBox*>(Control(nCaseId))->isChecked();
        filter.bWholeWord = qobject_cast<QCheckBox*>(Control(nWordId))->isChecked();
        return filter;
    };
    const ObjectFilterString name =
        half(IDC_NAME_OPERATOR, IDC_NAME_FILTER, IDC_NAME_MATCH_CASE, IDC_NAME_WHOLE_WORD);
    const ObjectFilterString schema =
        half(IDC_SCHEMA_OPERATOR, IDC_SCHEMA_FILTER, IDC_SCHEMA_MATCH_CASE, IDC_SCHEMA_WHOLE_WORD);
    SaveHistory(QStringLiteral("Name_Filter_String"), name.text);
    SaveHistory(QStringLiteral("Schema_Filter_String"), schema.text);
    if (m_pView && m_nFolderKind >= 0)
        m_pView->StoreObjectFilter(m_nFolderKind, name, schema);
}

int CObjectFilterSettingsDlg::DoModal()
{
    if (ui::RunDialogModal(*this, QStringLiteral("CObjectFilterSettingsDlg"), windowTitle()) !=
        IDOK)
        return IDCANCEL;
    OnOK();
    return IDOK;
}
