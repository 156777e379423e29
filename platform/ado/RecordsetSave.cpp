/*
 * Writes an open recordset in XML or ADTG form, either to a device or to a named file. The path
 * overload wraps the destination in a CWholeFile and passes it to the device overload, which picks
 * the writer.
 */
#include "platform/ado/Recordset.h"

#include "platform/ado/detail/OdbcConnection.h"
#include "platform/ado/detail/PersistWriters.h"
#include "platform/file/WholeFile.h"

namespace ADODB
{

void Recordset::Save(const QString& destination, PersistFormatEnum format)
{
    // Checked before the file is opened, so a closed recordset raises its error without touching
    // the destination.
    RequireOpen();
    // The destination is replaced only by a complete file: a failure half
    // way leaves whatever was there before.
    CWholeFile file(destination);
    if (!file.Open())
        detail::RaiseAdoError(
            detail::kAdoErrOpeningFile,
            QStringLiteral("File could not be opened. %1").arg(file.errorString()),
            QStringLiteral("ADODB.Recordset"));
    // An error raised in here skips Commit below.
    Save(file, format);
    if (!file.Commit())
        detail::RaiseWriteError(file);
}

void Recordset::Save(QIODevice& destination, PersistFormatEnum format)
{
    // Waiting comes first so that the open check and m_cursor are read after execution ends.
    WaitForExecution();
    RequireOpen();
    if (format == adPersistXML)
        detail::WriteXmlPersist(*m_cursor, destination);
    else if (format == adPersistADTG)
        detail::WriteAdtgPersist(*m_cursor, destination);
    else
        detail::RaiseAdoError(detail::kAdoErrInvalidArgument,
                              QStringLiteral("Arguments are of the wrong type, are out of "
                                             "acceptable range, or are in conflict with one "
                                             "another."),
                              QStringLiteral("ADODB.Recordset"));
}

} // namespace ADODB
