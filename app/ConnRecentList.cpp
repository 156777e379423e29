/*
 * Keeps recent files or connections, newest first, in a fixed number of slots and shows them in a
 * menu. The slots hold the stored form, with '/' escaped: Add applies the escape, Entry and
 * GetDisplayName undo it. ReadList fills the slots from the profile; Add and Remove change memory
 * alone, so a change is kept for the next run by calling WriteList. FillMenu takes its texts from
 * GetDisplayName and stops at the first empty slot.
 */
#include "app/ConnRecentList.h"

#include "common/ConnectionStrings.h"
#include "common/FileHelpers.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Commands.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace
{
const QString kMarker = QString::fromLatin1(kRecentEntryMarker);
const QString kEscape = QString::fromLatin1(kSlashEscape);
const QString kFileDsnTag = QStringLiteral("FILEDSN=");
// From this length a path is shown with its folder in short form.
constexpr int kShortenFrom = 116;

QString Escaped(QString text)
{
    return text.replace(QLatin1Char('/'), kEscape);
}

QString Unescaped(QString text)
{
    return text.replace(kEscape, QStringLiteral("/"));
}

QString ValueName(const QString& format, int number)
{
    QString name = format;
    return name.replace(QStringLiteral("%d"), QString::number(number));
}

// The position after which a name follows: the last '/' or '\'.
qsizetype LastSeparator(const QString& text)
{
    return std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
}

QString Shortened(const QString& path, bool bAtLeastName)
{
    if (path.size() < kShortenFrom)
        return path;
    QString shortPath;
    if (GetShortFolderPath(path, shortPath, bAtLeastName))
        return shortPath;
    return path;
}
} // namespace

// The marker splits the entry: the text before it is shown and serves as the key in Add, the text
// after it is the connection string. Passwords are taken out here because WriteList writes the
// entry as it stands.
QString MakeDsnLessRecentEntry(const QString& caption, const QString& description,
                               const QString& connectionString)
{
    QString connection = RemoveConnectionStringPassword(connectionString);
    connection.remove(QLatin1Char('\r'));
    connection.remove(QLatin1Char('\n'));
    // The shown parts come from what a driver handed back too: a part that
    // reads as connection text loses its credentials the same way.
    return RemoveConnectionStringPassword(caption) + QStringLiteral(" | ") +
           RemoveConnectionStringPassword(description) + QStringLiteral(" | ...") + kMarker +
           connection;
}

// For two digits the second is the menu key: 3 gives "&3 ", 10 gives "1&0 " and 12 gives "1&2 ".
QString RecentItemNumber(int n)
{
    if (n < 10)
        return QStringLiteral("&%1 ").arg(n);
    const QString digits = QString::number(n);
    return digits.left(1) + QLatin1Char('&') + digits.mid(1) + QLatin1Char(' ');
}

// The clamp keeps the command ids within the kMaxRecentItems range by which FillMenu recognises
// its items. All slots are made here and their number stays m_nSize, so Add and ReadList can index
// them unchecked.
CConnRecentList::CConnRecentList(UINT nBaseId, const QString& section, const QString& entryFormat,
                                 int nSize, bool bFileList)
    : m_nBaseId(nBaseId), m_strSection(section), m_strEntryFormat(entryFormat),
      m_nSize(std::clamp(nSize, 1, kMaxRecentItems)), m_bFileList(bFileList)
{
    for (int i = 0; i < m_nSize; ++i)
        m_entries.append(QString());
}

QString CConnRecentList::Entry(int index) const
{
    return Unescaped(m_entries.value(index));
}

void CConnRecentList::Add(const QString& text)
{
    if (text.isEmpty())
        return;
    QString entry = text;
    // Without a match the last slot is given up, so the searches need not look at it. From A B C
    // D, adding C gives C A B D, and adding E gives E A B C.
    int match = m_nSize - 1;
    if (m_bFileList)
    {
        // Made absolute against the current folder, so a relative and a full path to a file match;
        // links are not resolved.
        entry = QFileInfo(text).absoluteFilePath();
        for (int i = 0; i < m_nSize - 1; ++i)
            if (Entry(i) == entry)
            {
                match = i;
                break;
            }
    }
    else
    {
        // A marked entry is matched by the text before the marker, so new connection text under
        // the same caption and description replaces the old, unless an unmarked entry comes first.
        const qsizetype at = entry.indexOf(kMarker);
        bool keyed = at >= 0;
        const QString key = keyed ? entry.left(at) : QString();
        for (int i = 0; i < m_nSize - 1; ++i)
        {
            const QString existing = Entry(i);
            const qsizetype existingAt = existing.indexOf(kMarker);
            if (keyed && existingAt < 0)
                keyed = false; // this entry and the later ones compare whole
            const bool same = keyed
                                  ? existing.left(existingAt).compare(key, Qt::CaseInsensitive) == 0
                                  : existing.compare(entry, Qt::CaseInsensitive) == 0;
            if (same)
            {
                match = i;
                break;
            }
        }
    }
    // Runs from the match down to 1, so a slot is copied before it is overwritten.
    for (int k = match; k > 0; --k)
        m_entries[k] = m_entries[k - 1];
    m_entries[0] = Escaped(entry);
}

void CConnRecentList::Remove(int index)
{
    if (index < 0 || index >= m_nSize)
        return;
    m_entries.removeAt(index);
    m_entries.append(QString());
}

void CConnRecentList::ReadList()
{
    // The list's section is opened once for all its entries, as each
    // GetProfileString would open it: every start reads every list.
    const CRegKey key(GetSectionKey(m_strSection));
    for (int i = 0; i < m_nSize; ++i)
    {
        QString value;
        if (!key ||
            key.QueryStringValue(ValueName(m_strEntryFormat, i + 1), value) != ERROR_SUCCESS)
            value.clear();
        m_entries[i] = value;
    }
}

void CConnRecentList::WriteList() const
{
    // As in MFC, a write without an entry name removes the section, so the section must hold
    // nothing but this list. Without this, when five entries shrink to three, values 4 and 5 would
    // remain and be read back.
    WriteProfileString(m_strSection, std::nullopt, std::nullopt);
    for (int i = 0; i < m_nSize; ++i)
        if (!m_entries[i].isEmpty())
            WriteProfileString(m_strSection, ValueName(m_strEntryFormat, i + 1), m_entries[i]);
}

bool CConnRecentList::GetDisplayName(QString& display, int index, const QString& programFolder,
                                     bool bAtLeastName) const
{
    QString text = m_entries.value(index);
    if (text.isEmpty())
        return false;
    const qsizetype at = text.indexOf(kMarker);
    if (at >= 0)
    {
        display = Unescaped(text.left(at));
        return true;
    }
    text = Unescaped(text);
    const qsizetype separator = LastSeparator(text);
    if (separator < 0 || separator + 1 == text.size())
    {
        display = text;
        return true;
    }
    if (m_bFileList)
    {
        // With the folder "/opt/app", "/opt/app/a.sql" shows as "a.sql", but "/opt/app/sub/a.sql"
        // keeps its folder. programFolder must come without a trailing '/'.
        const QString name = text.mid(separator + 1);
        if (!programFolder.isEmpty() && text == programFolder + QLatin1Char('/') + name)
            display = name;
        else
            display = Shortened(text, bAtLeastName);
        return true;
    }
    if (const qsizetype tag = text.indexOf(kFileDsnTag); tag >= 0)
    {
        const QString path = text.left(tag);
        display = text.size() >= kShortenFrom ? Shortened(path, bAtLeastName) : path;
        return true;
    }
    display = text.mid(separator + 1);
    return true;
}

void CConnRecentList::FillMenu(QMenu* popup, CCommandManager& commands,
                               const QString& programFolder) const
{
    if (!popup)
        return;
    // The list's items go where they were; a new popup gets them at its end.
    int position = -1;
    const QList<QAction*> actions = popup->actions();
    for (int i = 0; i < actions.size(); ++i)
    {
        const UINT nID = CCommandManager::GetCommandId(actions[i]);
        if (nID >= m_nBaseId && nID < m_nBaseId + kMaxRecentItems)
        {
            // Items before this one stay, so the same index in rest is the action that followed
            // the list: in A r1 r2 B the position is 1, and rest[1] is B. If nothing followed,
            // before is null and insertAction appends.
            if (position < 0)
                position = i;
            popup->removeAction(actions[i]);
        }
    }
    const QList<QAction*> rest = popup->actions();
    QAction* before = position >= 0 && position < rest.size() ? rest[position] : nullptr;

    QString display;
    if (!GetDisplayName(display, 0, programFolder, true))
    {
        QAction* empty = commands.AddCommand(m_nBaseId, QStringLiteral("(Empty)"));
        empty->setEnabled(false);
        popup->insertAction(before, empty);
        return;
    }
    for (int i = 0; i < m_nSize && GetDisplayName(display, i, programFolder, true); ++i)
    {
        // Qt takes a single & as the mark of a menu key, so "R&D.sql" must become "R&&D.sql". The
        // number's own & is added after this and stays single.
        display.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = commands.AddCommand(m_nBaseId + static_cast<UINT>(i),
                                            RecentItemNumber(i + 1) + display);
        // The first entry has the same command id as the disabled "(Empty)" item.
        item->setEnabled(true);
        popup->insertAction(before, item);
    }
}
