// XML and ADTG result files, and showing XML as an HTML table: the
// recordset persists itself (Recordset::Save); for XML shown in a browser a
// copy of the program's stylesheet OVADO61.xsl goes beside the XML file
// with the result set's title in it, and the XML file gets a stylesheet
// reference line in front.
//
// Every file is replaced only by a complete one (a temporary file beside
// it, renamed over it), so a failure leaves the old file as it was.
// Called on the execute-and-save worker: a thread that has initialised the
// data layer. Raise _com_error (Save) or CFileException (the stylesheet
// and the rewrite), whose texts the worker reports.
#pragma once

#include "platform/ado/Ado.h"

#include <QString>

// What the stylesheet holds where the title goes.
inline const QString kStylesheetTitlePlaceholder = QStringLiteral("<title>RowsetSchema</title>");

// Saves the recordset's rows from the current one to its end in ADO's XML
// format (xml set) or as an ADTG file. Answers true.
bool SaveRecordsetToFile(const QString& path, ADODB::Recordset& recordset, bool xml);

// Writes the stylesheet copy beside the XML file: the XML file's name with
// the extension ".xsl" (the folder is never touched), made from
// <programFolder>/OVADO61.xsl with every "<title>RowsetSchema</title>"
// holding the title instead (escaped for XML), trimmed, LF line ends. An
// earlier copy is replaced. stylesheetPath gets the copy's path. Answers
// true.
bool CreateXslStylesheet(QString& stylesheetPath, const QString& xmlPath, const QString& title,
                         const QString& programFolder);

// Puts <?xml-stylesheet type="text/xsl" href="<copy's file name>"?> and CR
// LF in front of the XML file's bytes. Answers true.
bool InsertXmlStylesheetReference(const QString& xmlPath, const QString& stylesheetPath);
