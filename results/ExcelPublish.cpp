/*
 * Turns a delimited file already on disk into a workbook beside it: the text is copied into a
 * temporary folder under the name the sheet is to get, converted there by Calc, renamed over the
 * workbook's path and handed to the desktop. PublishCsvInExcel runs these steps in that order and
 * ends at the first that fails, leaving the reason in its error argument. BuildExcelColumnFormats
 * feeds BuildCalcImportOptions, whose string tells Calc how to read the text. WorkbookLimitNote
 * stands apart from this path and works only from the counts it is given.
 */
#include "results/ExcelPublish.h"

#include "common/ErrorText.h"
#include "common/FileHelpers.h"
#include "platform/shell/CalcConversion.h"
#include "platform/shell/DesktopOpen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr char kCalcTextImport[] = "Text - txt - csv (StarCalc)";
constexpr char kWorkbookFormat[] = "xls:MS Excel 97";
// Calc's numbers for the import options.
constexpr int kUtf8CharacterSet = 76;
constexpr int kEnglishUnitedStates = 1033;

// A folder removed with everything in it when the publishing ends, however
// it ends.
class CTemporaryFolder
{
public:
    explicit CTemporaryFolder(QString path) : m_path(std::move(path)) {}
    ~CTemporaryFolder()
    {
        // Only a folder this object made is removed: when mkdir fails because the name is already
        // taken, what lies there belongs to someone else.
        if (m_bMade)
            QDir(m_path).removeRecursively();
    }
    // A copy would remove the folder while the other object still counts on it.
    CTemporaryFolder(const CTemporaryFolder&) = delete;
    CTemporaryFolder& operator=(const CTemporaryFolder&) = delete;

    bool Make()
    {
        // mkdir makes the last level only and fails when the folder exists, so the parent folder
        // must be there already.
        m_bMade = QDir().mkdir(m_path);
        return m_bMade;
    }
    const QString& Path() const { return m_path; }

private:
    QString m_path;
    bool m_bMade = false;
};

QString FileFailureText(const QString& path, const QString& reason)
{
    return QStringLiteral("'") + path + QStringLiteral("'\n") + reason;
}

// Replaces target by the finished file in one step, once the file is on
// the disk, so the workbook name never holds a half-made file.
bool ReplaceFile(const QString& finished, const QString& target, QString& error)
{
    // The steps keep the first failure in errno form: open, then fsync, then close, which counts
    // only when nothing failed before it. EINTR from close is let pass, since the data has already
    // been flushed by then. Any failure skips the rename, so target keeps its former content.
    const QByteArray from = QFile::encodeName(finished);
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    int failure = fd < 0 ? errno : 0;
    if (fd >= 0 && ::fsync(fd) != 0)
        failure = errno;
    if (fd >= 0 && ::close(fd) != 0 && failure == 0 && errno != EINTR)
        failure = errno;
    if (failure == 0 && std::rename(from.constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    // The message names target, the path the user knows, not the temporary one. A failure of 0
    // here means that the rename itself failed, so its errno is still the one to report.
    error = FileFailureText(
        target, GetFileExceptionText(FileExceptionCauseFromErrno(failure != 0 ? failure : errno)));
    return false;
}
} // namespace

std::vector<ExcelColumnFormat> BuildExcelColumnFormats(const std::set<int>& numericColumns,
                                                       int nColumnCount)
{
    std::vector<ExcelColumnFormat> formats;
    if (nColumnCount <= 0)
        return formats;
    formats.reserve(static_cast<size_t>(nColumnCount));
    // With numericColumns {0, 2} and a count of 3 this gives {1, 1}, {2, 2}, {3, 1}. Positions at
    // or past the count are ignored.
    for (int i = 0; i < nColumnCount; ++i)
        formats.push_back(
            {static_cast<short>(i + 1), static_cast<short>(numericColumns.count(i) ? 1 : 2)});
    return formats;
}

QString BuildCalcImportOptions(const QString& qualifier, const QString& delimiter,
                               const std::vector<ExcelColumnFormat>& formats)
{
    // An empty delimiter leaves this field empty, but its comma is still written, because Calc
    // tells the options apart by position.
    QString separator;
    if (!delimiter.isEmpty())
        separator = QString::number(delimiter.front().unicode());
    if (delimiter.size() >= 2)
        separator += QStringLiteral("/MRG");
    const int nQuote = qualifier == QStringLiteral("'") ? '\'' : '"';
    QStringList columns;
    for (const ExcelColumnFormat& format : formats)
        columns << QString::number(format[0]) << QString::number(format[1]);
    // Example: qualifier ", delimiter | and two columns of which the first is numeric give
    // "124,34,76,1,1/1/2/2,1033"; with the delimiter || the first field becomes "124/MRG".
    return QStringList{
        separator,           QString::number(nQuote), QString::number(kUtf8CharacterSet),
        QStringLiteral("1"), columns.join('/'),       QString::number(kEnglishUnitedStates)}
        .join(',');
}

QString GetWorkbookPath(const QString& csvPath)
{
    return csvPath + QStringLiteral(".xls");
}

QString GetWorkbookSheetName(const QString& csvPath)
{
    // A name of 31 characters stays whole and one of 32 is cut to 30. The cut comes before the
    // brackets are removed, so a long name with brackets ends up shorter than 30.
    QString name = QFileInfo(csvPath).fileName();
    if (name.size() > 31)
        name.truncate(30);
    name.remove('[').remove(']');
    return MakeSafeFileName(name);
}

QString WorkbookLimitNote(const QString& path, int nLines, int nColumns, int nLongTexts)
{
    // The path is put in by the last arg() of each text: arg() replaces the lowest marker left, so
    // a path containing "%2" put in earlier would swallow a later value.
    QStringList notes;
    if (nLines > kWorkbookMaxRows || nColumns > kWorkbookMaxColumns)
        notes << QStringLiteral("The workbook holds only the first %1 lines and %2 columns of "
                                "'%3'; the rest did not fit in its sheet.")
                     .arg(kWorkbookMaxRows)
                     .arg(kWorkbookMaxColumns)
                     .arg(path);
    if (nLongTexts > 0)
        notes << QStringLiteral("The workbook holds only the first %1 characters of %2 value(s) "
                                "of '%3'; the rest did not fit in a cell.")
                     .arg(kWorkbookMaxCellCharacters)
                     .arg(nLongTexts)
                     .arg(path);
    return notes.join(QLatin1Char('\n'));
}

bool PublishCsvInExcel(const QString& path, BOOL /*bFreeze*/, const QString& qualifier,
                       const QString& delimiter, const std::set<int>& numericColumns,
                       int nColumnCount, QString& error, const std::function<bool()>& stopRequested)
{
    // Set beforehand so that the catch-all handler below, which has no text to read, still leaves
    // a reason.
    error = QString::fromLatin1(kUnknownErrorText);
    try
    {
        const QString workbook = GetWorkbookPath(path);
        QString folder;
        QString name;
        QString extension;
        // The temporary folder is made in the workbook's own folder, which keeps both on one file
        // system, as rename needs. The GUID keeps two publishings of the same file apart.
        SplitPath(workbook, folder, name, extension);
        // The folder's name: the delimited file's name and extension, as
        // the workbook path's name part holds it.
        CTemporaryFolder temporary(folder + name + QStringLiteral("_") + CreateGuidText() +
                                   QStringLiteral(".tmp"));
        if (!temporary.Make())
        {
            error = FileFailureText(temporary.Path(),
                                    QStringLiteral("The folder could not be created."));
            return false;
        }
        // Calc names the sheet after the file it imports.
        const QString source =
            temporary.Path() + '/' + GetWorkbookSheetName(path) + QStringLiteral(".csv");
        QFile original(path);
        if (!original.copy(source))
        {
            error = FileFailureText(path, original.errorString());
            return false;
        }
        shell::CalcConversion conversion;
        conversion.input = source;
        conversion.inputFilter =
            QString::fromLatin1(kCalcTextImport) + ':' +
            BuildCalcImportOptions(qualifier, delimiter,
                                   BuildExcelColumnFormats(numericColumns, nColumnCount));
        conversion.outputFormat = QString::fromLatin1(kWorkbookFormat);
        conversion.outputFolder = temporary.Path();
        conversion.stopRequested = stopRequested;
        QString converted;
        QString reason;
        if (!shell::ConvertWithCalc(conversion, converted, reason))
        {
            error = reason;
            return false;
        }
        // This has to happen while temporary is alive: leaving the try block deletes the folder
        // Calc wrote into.
        if (!ReplaceFile(converted, workbook, error))
            return false;
        unsigned code = 0;
        if (!shell::OpenFileWithDesktop(workbook, code))
        {
            error = QStringLiteral("The workbook '") + workbook +
                    QStringLiteral("' was saved but could not be opened:\n") +
                    GetErrorText(static_cast<std::int32_t>(code));
            return false;
        }
        error.clear();
        return true;
    }
    catch (const _com_error& comError)
    {
        error = GetComErrorText(comError).trimmed();
    }
    catch (const std::exception& exception)
    {
        error = QString::fromLocal8Bit(exception.what()).trimmed();
    }
    catch (...)
    {
    }
    // An exception whose text is empty or only blanks would otherwise report a failure without any
    // reason.
    if (error.isEmpty())
        error = QString::fromLatin1(kUnknownErrorText);
    return false;
}
