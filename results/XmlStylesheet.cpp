#include "results/XmlStylesheet.h"

#include "common/FileHelpers.h"
#include "results/AtomicFileWriter.h"
#include "results/FileException.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QUrl>

#include <cerrno>
#include <exception>

namespace
{

QString EscapeXmlText(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'&', QLatin1String("&amp;"));
    escaped.replace(u'<', QLatin1String("&lt;"));
    escaped.replace(u'>', QLatin1String("&gt;"));
    escaped.replace(u'"', QLatin1String("&quot;"));
    escaped.replace(u'\'', QLatin1String("&apos;"));
    return escaped;
}

// Hands what the recordset persists to the file writer every export uses,
// so a failed write is told with the system's reason ("The disk is full.")
// rather than as the data layer's bare write error. The writer's failure is
// kept and raised again once the data layer has given up.
class CPersistDevice : public QIODevice
{
public:
    explicit CPersistDevice(CAtomicFileWriter& file) : m_file(file)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    void RaiseFailure() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

    // The TableGram goes back to fill in its row count once its rows are
    // out, so the device is one a writer may seek in.
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file.Size(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_failure)
            return -1;
        try
        {
            const QByteArrayView bytes(data, size);
            if (pos() < m_file.Size())
                m_file.Overwrite(pos(), bytes);
            else
                m_file.Write(bytes);
            return size;
        }
        catch (const CFileException& e)
        {
            m_failure = std::current_exception();
            setErrorString(GetFileExceptionText(e.m_cause));
            return -1;
        }
    }

private:
    CAtomicFileWriter& m_file;
    std::exception_ptr m_failure;
};

} // namespace

bool SaveRecordsetToFile(const QString& path, ADODB::Recordset& recordset, bool xml)
{
    CAtomicFileWriter file(path);
    file.Open();
    CPersistDevice device(file);
    try
    {
        recordset.Save(device, xml ? ADODB::adPersistXML : ADODB::adPersistADTG);
    }
    catch (...)
    {
        device.RaiseFailure();
        throw;
    }
    file.Commit();
    return true;
}

bool CreateXslStylesheet(QString& stylesheetPath, const QString& xmlPath, const QString& title,
                         const QString& programFolder)
{
    stylesheetPath.clear();
    const QString source = programFolder + QStringLiteral("/OVADO61.xsl");
    QString folder, name, extension;
    SplitPath(xmlPath, folder, name, extension);
    // A name without an extension keeps its whole name; SplitPath gives no
    // name then only for a path ending in '/'.
    const QString target = folder + name + QStringLiteral(".xsl");

    QString text, error;
    if (!ReadTextFile(source, text, error))
        throw CFileException(FileExceptionCause::fileNotFound, source, error);
    text.replace(kStylesheetTitlePlaceholder,
                 QStringLiteral("<title>") + EscapeXmlText(title) + QStringLiteral("</title>"));

    CAtomicFileWriter file(target);
    file.Open();
    file.Write(text.trimmed());
    file.Commit();
    stylesheetPath = target;
    return true;
}

bool InsertXmlStylesheetReference(const QString& xmlPath, const QString& stylesheetPath)
{
    QFile xml(xmlPath);
    errno = 0;
    if (!xml.open(QIODevice::ReadOnly))
        throw CFileException(errno != 0 ? FileExceptionCauseFromErrno(errno)
                                        : FileExceptionCause::fileNotFound,
                             xmlPath, xml.errorString());
    // The reference is a URI: a name with spaces, '#' or '%' must reach the
    // browser and the XSLT processor as that name.
    const QByteArray href = QUrl::toPercentEncoding(QFileInfo(stylesheetPath).fileName());

    CAtomicFileWriter rewritten(xmlPath);
    rewritten.Open();
    rewritten.Write(QByteArray("<?xml-stylesheet type=\"text/xsl\" href=\"") + href +
                    QByteArray("\"?>\r\n"));
    while (!xml.atEnd())
    {
        const QByteArray block = xml.read(64 * 1024);
        if (block.isEmpty() && xml.error() != QFileDevice::NoError)
            throw CFileException(FileExceptionCause::hardIO, xmlPath, xml.errorString());
        rewritten.Write(block);
    }
    xml.close();
    rewritten.Commit();
    return true;
}
