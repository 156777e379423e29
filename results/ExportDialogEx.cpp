/*
 * A save dialog that adds the export choices (qualifier, delimiter, column names, publishing) to
 * Qt's file dialog and keeps them in the profile between uses. The constructor builds the
 * controls, and DoModal fills them from the profile through OnInitDialog before it runs the
 * dialog. While it is open, OnTypeChange and OnQualifierChange enable only what suits the chosen
 * file type. OnFileNameOK then checks the input and copies the choices into the members and the
 * profile. It takes a publish choice only from an enabled box, so the enabled state is part of the
 * result and not just looks.
 */
#include "results/ExportDialogEx.h"
#include "results/ExportOptions.h"

#include "common/ComboHistory.h"
#include "common/FileHelpers.h"
#include "platform/registry/Profile.h"
#include "platform/shell/Folders.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ValidatedModal.h"
#include "platform/ui/WinApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStandardPaths>

namespace
{
const QString kSection = QString::fromLatin1(kExportOptionsSection);
const QString kNoDelimiter = QStringLiteral("<None>");
const QString kDefaultDelimiter = QStringLiteral("|");
// A tab shows by this name in the delimiter box, list and field alike: drawn
// as itself it reads as an empty row. '<' and '>' are never part of a
// delimiter, so the name stands for nothing else.
const QString kTabName = QStringLiteral("<Tab>");

// Only a lone tab gets the name; a delimiter of two tabs is shown as it is.
QString ShownDelimiter(const QString& delimiter)
{
    return delimiter == QStringLiteral("\t") ? kTabName : delimiter;
}

// The field can be typed in, so "<tab>" in any case counts. The whole text has to match:
// "<Tab><Tab>" comes back unchanged and is later refused by OnFileNameOK as mixed characters.
QString DelimiterOf(const QString& shown)
{
    return shown.compare(kTabName, Qt::CaseInsensitive) == 0 ? QStringLiteral("\t") : shown;
}

// Every item of the box as shown or (before the history is saved) as kept.
void NameTabs(QComboBox* box, bool bShown)
{
    for (int i = 0; i < box->count(); ++i)
        box->setItemText(i,
                         bShown ? ShownDelimiter(box->itemText(i)) : DelimiterOf(box->itemText(i)));
}

// The qualifiers of the qualifier box, in its order.
const char* const kQualifierTexts[] = {"Double quote", "Single quote", "Back quote", "<None>"};
// Runs parallel to kQualifierTexts. The profile keeps the position, not the text, so reordering
// either array would change what saved settings mean.
const char* const kQualifiers[] = {"\"", "'", "`", ""};
constexpr int kBackQuote = 2;

// The accepted extensions are listed without their dot, while the appended one carries it, ready
// to be added to a path.
struct FormatExtensions
{
    QStringList accepted;
    QString appended;
};

// For a type it doesn't know the answer is empty, which GetExportPathName takes as "append
// nothing".
FormatExtensions ExtensionsOf(int nFormat)
{
    switch (nFormat)
    {
    case ExportFormatDelimitedText:
        return {{QStringLiteral("csv"), QStringLiteral("txt")}, QStringLiteral(".csv")};
    case ExportFormatHtml:
        return {{QStringLiteral("htm"), QStringLiteral("html")}, QStringLiteral(".htm")};
    case ExportFormatXml:
        return {{QStringLiteral("xml")}, QStringLiteral(".xml")};
    case ExportFormatAdtg:
        return {{QStringLiteral("adtg")}, QStringLiteral(".adtg")};
    default:
        return {};
    }
}

// "description|patterns|..." as the file dialog's name filters.
QStringList NameFilters(const QString& filter)
{
    // Example: "CSV Files (*.csv)|*.csv;*.txt||" gives the one filter "CSV Files (*.csv *.txt)".
    // The description is cut at its own parenthesis because Qt reads the patterns from the
    // parentheses, and the empty parts left by the closing bars are skipped.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    {
        if (parts[i].isEmpty())
            continue;
        QString description = parts[i];
        const qsizetype open = description.indexOf(QLatin1Char('('));
        if (open >= 0)
            description.truncate(open);
        filters << description.trimmed() + QStringLiteral(" (") +
                       QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

// Empty, or one character repeated.
bool IsSingleCharacterDelimiter(const QString& delimiter)
{
    // "||" passes and "|;" does not. For an empty delimiter the lambda is never called, so front()
    // is not reached.
    return std::all_of(delimiter.begin(), delimiter.end(),
                       [&delimiter](QChar c) { return c == delimiter.front(); });
}
} // namespace

QString GetInitialExportFolder()
{
    // The first non-empty answer wins: the folder OnFileNameOK saved last, then the Personal
    // folder, then the Desktop, and the temporary folder when none of them gives a path.
    QString folder = GetProfileString(kSection, QStringLiteral("InitialDir"));
    unsigned error = 0;
    for (shell::SpecialFolder special :
         {shell::SpecialFolder::Personal, shell::SpecialFolder::Desktop})
        if (folder.isEmpty())
            shell::SHGetFolderPath(special, false, folder, error);
    return folder.isEmpty() ? shell::GetTempPath() : folder;
}

CExportDialogEx::CExportDialogEx(const QString& filter, const QString& defaultName, QWidget* parent,
                                 int nFilterIndex, BOOL bWithXmlOption)
    : QFileDialog(parent), m_bWithXmlOption(bWithXmlOption ? 1 : 0),
      m_bExcelAvailable(IsSpreadsheetAvailable()), m_nInitialFilter(nFilterIndex)
{
    // The rest of the constructor needs Qt's own dialog: a native one has no grid layout to take
    // the added rows and no "fileNameEdit" field.
    setOption(QFileDialog::DontUseNativeDialog);
    // OnFileNameOK asks about replacing instead, since only it knows the path with its appended
    // extension and the workbook that may be overwritten too.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setSizeGripEnabled(true);
    setNameFilters(NameFilters(filter));
    const QStringList filters = nameFilters();
    // nFilterIndex counts from 1; with 0 or a number past the list the dialog keeps its own first
    // choice.
    if (nFilterIndex >= 1 && nFilterIndex <= filters.size())
        selectNameFilter(filters[nFilterIndex - 1]);
    selectFile(defaultName);

    m_pQualifierLabel = new QLabel(QStringLiteral("&Qualifier:"), this);
    m_pQualifier = new QComboBox(this);
    m_pDelimiterLabel = new QLabel(QStringLiteral("Delimite&r:"), this);
    m_pDelimiter = new QComboBox(this);
    MakeHistoryComboBox(m_pDelimiter);
    m_pQualifierLabel->setBuddy(m_pQualifier);
    m_pDelimiterLabel->setBuddy(m_pDelimiter);
    m_pColumnNames = new QCheckBox(QStringLiteral("&First row contains field names"), this);
    m_pExcel = new QCheckBox(
        QStringLiteral("&Publish a copy of the resulting CSV data as an Excel file"), this);
    m_pOpenHtml = new QCheckBox(QStringLiteral("Pu&blish after saving"), this);
    // Without the XML option this box isn't made, so code that uses m_pXml has to test the pointer
    // first.
    if (m_bWithXmlOption)
        // No browser here applies a stylesheet of its own to an XML file, so
        // the choice reads as the plain publishing it is.
        m_pXml = new QCheckBox(QStringLiteral("Pu&blish after saving"), this);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
    {
        // The new rows go below Qt's own. With a rowCount of 4 the qualifier takes row 4, the
        // delimiter row 5 and the three boxes rows 6 to 8; row is then 9, so row - 1 puts the XML
        // box on the row of m_pOpenHtml.
        int row = grid->rowCount();
        grid->addWidget(m_pQualifierLabel, row, 0);
        grid->addWidget(m_pQualifier, row++, 1);
        grid->addWidget(m_pDelimiterLabel, row, 0);
        grid->addWidget(m_pDelimiter, row++, 1);
        for (QCheckBox* box : {m_pColumnNames, m_pExcel, m_pOpenHtml})
            grid->addWidget(box, row++, 1);
        // The two publish boxes read alike: they share a place, and only
        // the one of the chosen type shows (OnTypeChange).
        if (m_pXml)
            grid->addWidget(m_pXml, row - 1, 1);
    }
    // An empty delimiter reads "<None>" in its field, so the field is never
    // blank while it holds a delimiter: a lone "|" would pass for an empty
    // field and its caret.
    m_pDelimiter->lineEdit()->setPlaceholderText(kNoDelimiter);
    // The proposed name stands selected. Selected text keeps the field's
    // text colour on a light highlight: the underscores of a name made from
    // a query ("SELECT___FROM_t") lie below the highlight and would be
    // drawn in its white on the field's white.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    {
        QPalette palette = name->palette();
        palette.setColor(QPalette::Highlight, palette.color(QPalette::Highlight).lighter(170));
        palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
        name->setPalette(palette);
    }
    // These handlers react to later changes only; the first state of the controls comes from
    // OnInitDialog, which calls OnTypeChange itself.
    connect(this, &QFileDialog::filterSelected, this, [this] { OnTypeChange(); });
    connect(m_pQualifier, &QComboBox::currentIndexChanged, this, [this] { OnQualifierChange(); });
}

BOOL CExportDialogEx::IsSpreadsheetAvailable()
{
    // Looks for the program on the search path. The constructor asks once and keeps the answer for
    // the dialog's life.
    return QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() ? FALSE : TRUE;
}

int CExportDialogEx::DoModal()
{
    // Runs on each call, so a dialog shown again starts from the saved settings and not from what
    // its controls last held.
    OnInitDialog();
    return RunValidatedModal(*this, QStringLiteral("CExportDialogEx"), m_bDone,
                             [this] { return OnFileNameOK(); });
}

void CExportDialogEx::accept()
{
    // A refusal returns before the base class runs, so the dialog stays open for the user to
    // correct the input.
    if (!OnFileNameOK())
        return;
    m_bDone = TRUE;
    QFileDialog::accept();
}

int CExportDialogEx::GetFilterIndex() const
{
    // The position among the filters, from 1, doubles as the ExportFormat value, so the filter
    // text given to the constructor has to list the types in the order of those values. When no
    // filter matches, indexOf gives -1 and the result is 0.
    return static_cast<int>(nameFilters().indexOf(selectedNameFilter())) + 1;
}

QString CExportDialogEx::GetExportPathName() const
{
    QString path = selectedFiles().value(0);
    const int nFormat = GetFilterIndex();
    // Without the XML option the filters from this position on don't stand for XML and ADTG, so
    // the path is left as it was chosen.
    if (nFormat >= ExportFormatXml && !m_bWithXmlOption)
        return path;
    const FormatExtensions extensions = ExtensionsOf(nFormat);
    const QString extension = GetFileExtension(path);
    // For delimited text "orders" becomes "orders.csv" and "orders.dat" becomes "orders.dat.csv",
    // while "orders.TXT" is kept, as case doesn't count.
    if (!extensions.appended.isEmpty() &&
        !extensions.accepted.contains(extension, Qt::CaseInsensitive))
        path += extensions.appended;
    return path;
}

void CExportDialogEx::OnInitDialog()
{
    // Filling the box would otherwise call OnQualifierChange on the way; OnTypeChange at the end
    // sets the state once, when all values are in place.
    m_pQualifier->blockSignals(true);
    m_pQualifier->clear();
    for (const char* text : kQualifierTexts)
        m_pQualifier->addItem(QString::fromLatin1(text));
    // The profile may hold a number outside the list: 7 becomes 3 and -1 becomes 0.
    m_pQualifier->setCurrentIndex(
        std::clamp(GetProfileInt(kSection, QStringLiteral("Qualifier"), 0), 0, 3));
    m_pQualifier->blockSignals(false);

    m_pDelimiter->clear();
    LoadComboHistory(m_pDelimiter, GetProfileString(kSection, QStringLiteral("DelimiterList")));
    NameTabs(m_pDelimiter, true);
    m_strDelimiter = GetProfileString(kSection, QStringLiteral("Format"));
    // An empty setting means that nothing was saved yet. A delimiter chosen to be empty is
    // therefore kept as "<None>", which the next test recognises.
    if (m_strDelimiter.isEmpty())
        m_strDelimiter = kDefaultDelimiter;
    if (m_strDelimiter.compare(kNoDelimiter, Qt::CaseInsensitive) == 0)
        m_pDelimiter->setEditText(QString());
    else
    {
        // The items already carry their shown names, so the saved delimiter has to be looked up in
        // the same form. One that is missing from the history gives way to the first item.
        const int found =
            m_pDelimiter->findText(ShownDelimiter(m_strDelimiter), Qt::MatchFixedString);
        m_pDelimiter->setCurrentIndex(found >= 0 ? found : 0);
        m_pDelimiter->setEditText(m_pDelimiter->currentText());
    }
    // The member only carried the saved value up to here. From now on it is a result: it stays "|"
    // unless OnFileNameOK takes a delimiter from the field.
    m_strDelimiter = kDefaultDelimiter;

    m_pColumnNames->setChecked(GetProfileInt(kSection, QStringLiteral("ColumnNames"), 1) != 0);
    m_pExcel->setChecked(GetProfileInt(kSection, QStringLiteral("ExportToExcel"), 1) != 0);
    m_pOpenHtml->setChecked(GetProfileInt(kSection, QStringLiteral("OpenHTML"), 1) != 0);
    if (m_pXml)
        m_pXml->setChecked(
            GetProfileInt(kSection, QStringLiteral("Publish XML as HTML Table"), 1) != 0);
    OnTypeChange();
}

void CExportDialogEx::OnTypeChange()
{
    // Enables the controls first and then greys what the type doesn't use, so the outcome doesn't
    // depend on the type chosen before.
    const int nFormat = GetFilterIndex();
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_pQualifierLabel, m_pQualifier, m_pDelimiterLabel,
                                         m_pDelimiter, m_pColumnNames, m_pOpenHtml})
        control->setEnabled(true);
    m_pExcel->setEnabled(m_bExcelAvailable != 0);
    if (m_pXml)
    {
        m_pXml->setEnabled(true);
        // One "Publish after saving" shows: the XML one for XML, the HTML
        // one (greyed where it does not apply) for every other type.
        m_pXml->setVisible(nFormat == ExportFormatXml);
        m_pOpenHtml->setVisible(nFormat != ExportFormatXml);
    }
    auto disable = [](std::initializer_list<QWidget*> controls)
    {
        // The lists may hold a null m_pXml, which is skipped.
        for (QWidget* control : controls)
            if (control)
                control->setEnabled(false);
    };
    const std::initializer_list<QWidget*> delimited = {
        m_pQualifierLabel, m_pQualifier, m_pDelimiterLabel, m_pDelimiter, m_pColumnNames};
    switch (nFormat)
    {
    case ExportFormatDelimitedText:
        // The publish box was just enabled for any qualifier; this greys it again when the back
        // quote is selected.
        OnQualifierChange();
        disable({m_pOpenHtml, m_pXml});
        break;
    case ExportFormatHtml:
        disable(delimited);
        disable({m_pExcel, m_pXml});
        break;
    case ExportFormatXml:
    case ExportFormatAdtg:
        // Without the XML option these positions are treated like an unknown type, and the
        // fall-through greys all the added choices.
        if (m_bWithXmlOption)
        {
            disable(delimited);
            disable({m_pExcel, m_pOpenHtml});
            if (nFormat == ExportFormatAdtg)
                disable({m_pXml});
            break;
        }
        [[fallthrough]];
    default:
        disable(delimited);
        disable({m_pExcel, m_pOpenHtml, m_pXml});
        break;
    }
}

void CExportDialogEx::OnQualifierChange()
{
    // The import options can name only the single or the double quote, so Calc couldn't read
    // back-quoted text and publishing is barred. The type is tested first because a qualifier
    // change under another type would otherwise enable a box that OnTypeChange greyed.
    if (GetFilterIndex() == ExportFormatDelimitedText)
        m_pExcel->setEnabled(m_bExcelAvailable && m_pQualifier->currentIndex() != kBackQuote);
}

BOOL CExportDialogEx::OnFileNameOK()
{
    // Cleared first, so a flag from an earlier attempt or another file type can't survive into
    // this result.
    m_bColumnNames = 0;
    m_bExportToExcel = 0;
    m_bOpenHtml = 0;
    m_bXmlAsHtmlTable = 0;
    m_strPath = GetExportPathName();
    if (m_strPath.isEmpty() || QFileInfo(m_strPath).isDir())
        return FALSE;
    const int nFormat = GetFilterIndex();

    const bool bFileExists = QFileInfo::exists(m_strPath);
    // Has to build the same name as GetWorkbookPath, or the question would be about a file other
    // than the one the publishing replaces.
    const QString workbook = m_strPath + QStringLiteral(".xls");
    // An existing workbook matters only when this export will replace it, that is, when the
    // publish box is both enabled and checked.
    const bool bWorkbookExists = nFormat == ExportFormatDelimitedText && m_pExcel->isEnabled() &&
                                 m_pExcel->isChecked() && QFileInfo::exists(workbook);
    if (bFileExists || bWorkbookExists)
    {
        QString question;
        if (bFileExists && bWorkbookExists)
            question = QStringLiteral("'") + m_strPath + QStringLiteral("'\n'") + workbook +
                       QStringLiteral("'\nThese files already exist. Replace existing files?");
        else
            question = QStringLiteral("'") + (bFileExists ? m_strPath : workbook) +
                       QStringLiteral("'\nThis file already exists. Replace existing file?");
        // Answering no returns before any setting is written to the profile.
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
    }

    if (nFormat == ExportFormatDelimitedText)
    {
        const int nQualifier = m_pQualifier->currentIndex();
        // Only the positions 0 to 2 stand for a character; the last entry, and -1 for no
        // selection, give an empty qualifier.
        m_strQualifier = nQualifier >= 0 && nQualifier < kBackQuote + 1
                             ? QString::fromLatin1(kQualifiers[nQualifier])
                             : QString();
        WriteProfileInt(kSection, QStringLiteral("Qualifier"), nQualifier);
        const QString delimiter = DelimiterOf(m_pDelimiter->currentText());
        QString refusal;
        // An empty delimiter passes both tests. '<' and '>' are kept out so that no delimiter can
        // be mistaken for "<None>" or "<Tab>" when the settings are read back.
        if (!IsSingleCharacterDelimiter(delimiter))
            refusal = QStringLiteral("Delimiter field cannot contain mixed characters.");
        else if (delimiter.contains(QLatin1Char('<')) || delimiter.contains(QLatin1Char('>')) ||
                 delimiter.contains(QLatin1Char('/')))
            refusal = QStringLiteral(
                "Delimiter field cannot contain any of the following characters:\n\n<>/");
        if (!refusal.isEmpty())
        {
            AfxMessageBox(refusal, MB_OK | MB_ICONINFORMATION);
            m_pDelimiter->setFocus();
            return FALSE;
        }
        m_strDelimiter = delimiter;
        WriteProfileString(kSection, QStringLiteral("Format"),
                           delimiter.isEmpty() ? kNoDelimiter : delimiter);
        // The history is saved with the tab as itself, since OnInitDialog names the tabs again
        // after loading. The shown names are put back right afterwards for the box on the screen.
        NameTabs(m_pDelimiter, false);
        WriteProfileString(kSection, QStringLiteral("DelimiterList"),
                           SaveComboHistory(delimiter, m_pDelimiter));
        NameTabs(m_pDelimiter, true);
        m_bColumnNames = m_pColumnNames->isChecked() ? 1 : 0;
        WriteProfileInt(kSection, QStringLiteral("ColumnNames"), m_bColumnNames);
        // A greyed box leaves the flag at 0 and the saved preference untouched, so an export with
        // the back quote doesn't switch publishing off for the next one.
        if (m_pExcel->isEnabled())
        {
            m_bExportToExcel = m_pExcel->isChecked() ? 1 : 0;
            WriteProfileInt(kSection, QStringLiteral("ExportToExcel"), m_bExportToExcel);
        }
    }
    else if (nFormat == ExportFormatHtml && m_pOpenHtml->isEnabled())
    {
        m_bOpenHtml = m_pOpenHtml->isChecked() ? 1 : 0;
        WriteProfileInt(kSection, QStringLiteral("OpenHTML"), m_bOpenHtml);
    }
    else if (nFormat == ExportFormatXml && m_pXml && m_pXml->isEnabled())
    {
        m_bXmlAsHtmlTable = m_pXml->isChecked() ? 1 : 0;
        WriteProfileInt(kSection, QStringLiteral("Publish XML as HTML Table"), m_bXmlAsHtmlTable);
    }
    // The folder is kept with its closing slash: "/data/out/orders.csv" saves "/data/out/", which
    // GetInitialExportFolder hands back next time.
    const qsizetype slash = m_strPath.lastIndexOf(QLatin1Char('/'));
    WriteProfileString(kSection, QStringLiteral("InitialDir"),
                       slash < 0 ? m_strPath : m_strPath.left(slash + 1));
    return TRUE;
}
