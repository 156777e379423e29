#include "dialogs/FindInFilesDlg.h"

#include "common/ComboHistory.h"
#include "dialogs/FolderBrowser.h"
#include "platform/registry/Profile.h"
#include "platform/registry/RegistryStore.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ValidatedModal.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
const char kSection[] = "Find In Files";
const char kFindWhatSection[] = "Find In Files\\Find What";
const char kFilesOfTypeSection[] = "Find In Files\\Files Of Type";
const char kFolderSection[] = "Find In Files\\Find In Folder";
constexpr int kHistoryEntries = 21;

void LoadHistory(QComboBox* combo, const char* section)
{
    for (int i = 0; i < kHistoryEntries; ++i)
    {
        const QString value =
            GetProfileString(QString::fromLatin1(section), QStringLiteral("Find_%1").arg(i));
        if (!value.isEmpty())
            combo->addItem(value);
    }
}

// The text first, then the earlier entries that differ from it, at most 21.
void SaveHistory(const QString& text, QComboBox* combo, const char* section)
{
    QStringList entries{text};
    for (int i = 0; i < combo->count() && entries.size() < kHistoryEntries; ++i)
        if (combo->itemText(i) != text && !combo->itemText(i).isEmpty())
            entries << combo->itemText(i);
    for (int i = 0; i < entries.size(); ++i)
        WriteProfileString(QString::fromLatin1(section), QStringLiteral("Find_%1").arg(i),
                           entries[i]);
}

QComboBox* EditableCombo(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    MakeHistoryComboBox(combo);
    combo->setMinimumContentsLength(40);
    return combo;
}

bool ContainsNoCase(const QStringList& list, const QString& text)
{
    return list.contains(text, Qt::CaseInsensitive);
}
} // namespace

CFindInFilesDlg::CFindInFilesDlg(QWidget* parent, const QString& proposed) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find in Files"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    m_comboFindWhat = EditableCombo(this);
    m_comboFilesOfType = EditableCombo(this);
    m_comboLookIn = EditableCombo(this);
    const std::pair<const char*, QComboBox*> rows[] = {
        {"F&ind what:", m_comboFindWhat},
        {"Files of &type:", m_comboFilesOfType},
        {"&Look in*:", m_comboLookIn},
    };
    int nRow = 0;
    for (const auto& [label, combo] : rows)
    {
        auto* caption = new QLabel(QString::fromUtf8(label), this);
        caption->setBuddy(combo);
        grid->addWidget(caption, nRow, 0);
        grid->addWidget(combo, nRow, 1);
        ++nRow;
    }
    auto* browse = new QPushButton(QStringLiteral("&..."), this);
    grid->addWidget(browse, 2, 2);
    QObject::connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    layout->addLayout(grid);
    m_checkSubfolders = new QCheckBox(QStringLiteral("Look in &subfolders"), this);
    m_checkMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_checkWholeWord = new QCheckBox(QStringLiteral("Match &whole word"), this);
    m_checkFileNamesOnly = new QCheckBox(QStringLiteral("Output file &names only"), this);
    m_checkSkipBinary = new QCheckBox(QStringLiteral("Skip &binary files"), this);
    for (QCheckBox* check : {m_checkSubfolders, m_checkMatchCase, m_checkWholeWord,
                             m_checkFileNamesOnly, m_checkSkipBinary})
        layout->addWidget(check);
    layout->addWidget(
        new QLabel(QStringLiteral("*Separate multiple folder locations by semicolon (;)."), this));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Find"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this,
                     [this]
                     {
                         if (OnOK())
                             accept();
                     });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    OnInitDialog(proposed);
}

void CFindInFilesDlg::OnInitDialog(const QString& proposed)
{
    CWaitCursor wait;
    // Reading a missing section creates it: all of them in one save, which
    // the window does not wait for.
    CRegistryBatch batch(CRegistryBatch::Saving::WithTheTurn);
    LoadHistory(m_comboFindWhat, kFindWhatSection);
    if (!proposed.isEmpty() && !proposed.contains(QLatin1Char('\n')) &&
        !proposed.contains(QLatin1Char('\r')))
        m_comboFindWhat->setEditText(proposed);
    else if (m_comboFindWhat->count() > 0)
        m_comboFindWhat->setCurrentIndex(0);
    else
        m_comboFindWhat->setEditText(QString());
    LoadHistory(m_comboFilesOfType, kFilesOfTypeSection);
    if (m_comboFilesOfType->count() == 0)
        for (const char* entry :
             {"*.sql;*.txt", "*.mdx;*.xmla;*.dmx", "*.xsd;*.xml;*.xsl;*.xdl", "*.sqlplan", "*.log",
              "*.aspx;*.ascx;*.asp", "*.tsq;*.ssq;*.sqx;*.qry", "*.htm;*.html", "*.*"})
            m_comboFilesOfType->addItem(QString::fromLatin1(entry));
    m_comboFilesOfType->setCurrentIndex(0);
    LoadHistory(m_comboLookIn, kFolderSection);
    if (m_comboLookIn->count() > 0)
        m_comboLookIn->setCurrentIndex(0);
    const QString section = QString::fromLatin1(kSection);
    m_bMatchWholeWord = GetProfileInt(section, QStringLiteral("Match Whole Word Only"), 0);
    m_bMatchCase = GetProfileInt(section, QStringLiteral("Match Case"), 0);
    m_bLookInSubfolders = GetProfileInt(section, QStringLiteral("Look In Sub Folders"), 1);
    m_bFileNamesOnly = GetProfileInt(section, QStringLiteral("File Names Only"), 0);
    m_bSkipBinaryFiles = GetProfileInt(section, QStringLiteral("Skip Binary Files"), 1);
    m_checkWholeWord->setChecked(m_bMatchWholeWord != 0);
    m_checkMatchCase->setChecked(m_bMatchCase != 0);
    m_checkSubfolders->setChecked(m_bLookInSubfolders != 0);
    m_checkFileNamesOnly->setChecked(m_bFileNamesOnly != 0);
    m_checkSkipBinary->setChecked(m_bSkipBinaryFiles != 0);
}

int CFindInFilesDlg::DoModal()
{
    return RunValidatedModal(*this, QStringLiteral("CFindInFilesDlg"), m_bDone,
                             [this] { return OnOK(); });
}

void CFindInFilesDlg::OnBrowse()
{
    CWaitCursor wait;
    QString text = m_comboLookIn->currentText().trimmed();
    const bool bAppend = text.endsWith(QLatin1Char(';'));
    if (bAppend)
        text.chop(1);
    QString start = text.mid(text.lastIndexOf(QLatin1Char(';')) + 1).trimmed();
    if (start.size() > 1 && start.endsWith(QLatin1Char('/')))
        start.chop(1);
    CFolderBrowser browser(this);
    browser.m_strTitle = QStringLiteral("Select the folder you want to include in the search.");
    browser.m_strInitialFolder = start;
    if (browser.Browse() <= 0 || browser.m_strPath == start)
        return;
    m_comboLookIn->setEditText(bAppend
                                   ? text + QLatin1Char(';') + browser.m_strPath + QLatin1Char(';')
                                   : browser.m_strPath);
}

BOOL CFindInFilesDlg::OnOK()
{
    CWaitCursor wait;
    auto refuse = [](QComboBox* combo, const QString& message)
    {
        AfxMessageBox(message, MB_ICONINFORMATION);
        combo->setFocus();
        return FALSE;
    };
    m_strFindWhat = m_comboFindWhat->currentText();
    if (m_strFindWhat.isEmpty())
        return refuse(m_comboFindWhat, QStringLiteral("Find what is a required field."));

    m_strFilesOfType = m_comboFilesOfType->currentText().trimmed();
    if (m_strFilesOfType.isEmpty())
        return refuse(m_comboFilesOfType, QStringLiteral("Files of type is a required field."));
    QStringList patterns;
    for (const QString& piece : m_strFilesOfType.split(QLatin1Char(';')))
    {
        const QString pattern = piece.trimmed();
        if (!pattern.isEmpty() && !ContainsNoCase(patterns, pattern))
            patterns << pattern;
    }
    // Separators alone name no file either.
    if (patterns.isEmpty())
        return refuse(m_comboFilesOfType, QStringLiteral("Files of type is a required field."));

    m_strLookIn = m_comboLookIn->currentText().trimmed();
    if (m_strLookIn.isEmpty())
        return refuse(m_comboLookIn, QStringLiteral("Look in is a required field."));
    QStringList folders;
    qsizetype nPieceStart = 0;
    const QString whole = m_comboLookIn->currentText();
    const qsizetype nLead = whole.indexOf(m_strLookIn);
    for (const QString& piece : m_strLookIn.split(QLatin1Char(';')))
    {
        QString folder = piece.trimmed();
        const qsizetype nAt = nPieceStart;
        nPieceStart += piece.size() + 1;
        if (folder.isEmpty())
            continue;
        if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        // The folder must be one the search can enter; it is only looked at,
        // never made the current folder.
        const QFileInfo info(folder);
        if (!info.isDir() || !info.isExecutable())
        {
            AfxMessageBox(QStringLiteral("The folder '%1' does not exist.").arg(folder),
                          MB_ICONINFORMATION);
            m_comboLookIn->setFocus();
            if (QLineEdit* edit = m_comboLookIn->lineEdit())
                edit->setSelection(static_cast<int>(nLead + nAt + piece.indexOf(folder)),
                                   static_cast<int>(folder.size()));
            return FALSE;
        }
        if (!folders.contains(folder))
            folders << folder;
    }
    m_patterns = patterns;
    m_folders = folders;
    m_bLookInSubfolders = m_checkSubfolders->isChecked() ? 1 : 0;
    m_bMatchCase = m_checkMatchCase->isChecked() ? 1 : 0;
    m_bMatchWholeWord = m_checkWholeWord->isChecked() ? 1 : 0;
    m_bFileNamesOnly = m_checkFileNamesOnly->isChecked() ? 1 : 0;
    m_bSkipBinaryFiles = m_checkSkipBinary->isChecked() ? 1 : 0;

    // One save of the settings file for all of them, not one (with its
    // flush to disk) per entry, and one the window does not wait for.
    CRegistryBatch batch(CRegistryBatch::Saving::WithTheTurn);
    SaveHistory(m_strFindWhat, m_comboFindWhat, kFindWhatSection);
    SaveHistory(m_strFilesOfType, m_comboFilesOfType, kFilesOfTypeSection);
    SaveHistory(m_strLookIn, m_comboLookIn, kFolderSection);
    const QString section = QString::fromLatin1(kSection);
    WriteProfileInt(section, QStringLiteral("Match Whole Word Only"), m_bMatchWholeWord);
    WriteProfileInt(section, QStringLiteral("Match Case"), m_bMatchCase);
    WriteProfileInt(section, QStringLiteral("Look In Sub Folders"), m_bLookInSubfolders);
    WriteProfileInt(section, QStringLiteral("File Names Only"), m_bFileNamesOnly);
    WriteProfileInt(section, QStringLiteral("Skip Binary Files"), m_bSkipBinaryFiles);
    m_bDone = TRUE;
    return TRUE;
}
