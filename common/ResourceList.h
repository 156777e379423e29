// The Help > Resources list: web links the user keeps, each a name and an
// address, stored as one binary registry value (General "SQL URLs") whose
// bytes are UTF-8 text, one "name|address\n" line per link. The first "|"
// of a line ends the name. Writers put no NUL after the text; a reader
// stops at a NUL when there is one. Reading sorts the lines by their bytes,
// drops repeated lines, lines without a "|", lines whose name or address is
// blank after trimming, and a last line without its "\n", and takes at most
// kMaxResourceItems links.
//
// Pure functions over text; reentrant; nothing throws beyond the string
// classes' own allocation failures.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <utility>
#include <vector>

// The most links the list holds, and the most rows its Organize dialog
// takes.
constexpr int kMaxResourceItems = 2048;

// One link: its name as the menu shows it and its address.
class CNameValueItem
{
public:
    CNameValueItem(const QString& name, const QString& value) : m_strName(name), m_strValue(value)
    {
    }
    CNameValueItem(const CNameValueItem&) = default;
    CNameValueItem& operator=(const CNameValueItem&) = default;
    virtual ~CNameValueItem() = default;

    QString m_strName;
    QString m_strValue;
};

// The links of the stored bytes as they are read (see above), keyed from
// nFirstId upwards in sorted order.
std::map<int, CNameValueItem> ParseResourceList(const QByteArray& stored, int nFirstId);

// The bytes stored for the rows in their order: "name|address\n" each, no
// NUL at the end.
QByteArray FormatResourceList(const std::vector<std::pair<QString, QString>>& rows);

// The list a new user starts with, as stored text.
QByteArray GetDefaultResourceText();
