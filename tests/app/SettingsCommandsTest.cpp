// Tools > Settings, reached through the menu: export, import with the backup
// of the current settings, an import that fails, and the import of the
// version-5 settings from a version-5 key and install folder.
#include "app/TerminationSignals.h"
#include "app/V5SettingsImport.h"
#include "common/CommandIds.h"
#include "dialogs/ImportFromV5Dlg.h"
#include "dialogs/SettingsFile.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/MenuText.h"
#include "tests/support/MinimalHive.h"
#include "tests/support/QueryWindowHost.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QApplication>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <hivex.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <vector>

namespace
{
using testsupport::SettleEvents;

// Both key paths are relative to HKEY_CURRENT_USER. The fixture deletes both trees before each
// test, so one test's settings don't reach the next.
const QString kProduct = QString::fromLatin1(kProfileKeyPath);
const QString kV5 = QString::fromLatin1(kV5ProfileKeyPath);
// Stands in a version-5 list entry between the text shown for it and its connection string. The
// conversion tests build their entries around it.
const QString kMarker = QStringLiteral("029ED986-26C5-4fb7-B8DE-8F1953EBE8D2");

// An unreadable file gives the text "<missing>" instead of empty bytes, so a comparison can tell a
// file that isn't there from one that is empty.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed ASSERT leaves only this helper, and the calling test goes on. The bytes are on disk
// when it returns, because the QFile closes at the end of the scope.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Stores one version-5 value and creates its key if needed. The variant's type picks the registry
// type, so numbers must be passed as unsigned literals.
void SetV5(const QString& subkey, const QString& name, const QVariant& value)
{
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kV5 + "\\" + subkey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    // Only an exact unsigned int becomes a DWORD. 2u is stored as a number, while a plain 2 would
    // be an int and end up as the string "2".
    if (value.typeId() == QMetaType::UInt)
        ASSERT_EQ(key.SetDWORDValue(name, value.toUInt()), ERROR_SUCCESS);
    else
        ASSERT_EQ(key.SetStringValue(name, value.toString()), ERROR_SUCCESS);
}

QString GetV5(const QString& subkey, const QString& name)
{
    CRegKey key;
    QString value;
    if (key.Open(HKEY_CURRENT_USER, kV5 + "\\" + subkey, KEY_READ) != ERROR_SUCCESS ||
        key.QueryStringValue(name, value) != ERROR_SUCCESS)
        return QStringLiteral("<none>");
    return value;
}

// One modal request seen by the test, and what it answered.
// Counts the close requests that reach a window: the program's close is
// told by the request itself, whatever the window then does with it.
class CloseRequests : public QObject
{
public:
    // The filter stays in place only while this object lives, since Qt drops a destroyed filter.
    // Declare it before the action whose close requests are to be counted.
    explicit CloseRequests(QObject* window) { window->installEventFilter(this); }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++m_count;
        // False passes the event on, so the window still handles the close as it would without the
        // counter.
        return false;
    }

private:
    int m_count = 0;
};

struct Seen
{
    // What the request calls itself, such as "FileDialog", "MessageBox" or "CImportFromV5Dlg".
    // Tests choose their answer by it.
    QString kind;
    QString text;
};

// Gives each test an empty profile, its own state file and a way to run a Settings command with
// scripted answers. Tests check the order and number of requests as well as the stored result.
class SettingsCommandsTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the steps below use the frame and the program object.
        QueryWindowHost::SetUp();
        RegDeleteTree(HKEY_CURRENT_USER, kProduct);
        RegDeleteTree(HKEY_CURRENT_USER, kV5);
        folder = testsupport::MakeTempFolder("settingscommands");
        // Points the program at a state file in the test folder, so imports replace that one.
        app.m_strStateFilePath = folder + "/aoefs.dat";
        app.m_bStateFileRead = 1;
        // Saving has to be allowed here, since the Settings items are disabled while it is
        // suppressed.
        app.m_bSuppressSaving = false;
        app.m_bRestartPending = false;
        // The file must exist with its content before it is read below, so that the program starts
        // out holding Current = 1. Tests tell by this line whether the state file was replaced.
        WriteAll(app.m_strStateFilePath, "Current|1\n");
        app.ReadStateFile(stateError);
        // Runs after the profile was deleted, so the recent lists start without entries from an
        // earlier test.
        app.SetUpRecentLists();
    }

    // Triggers the Tools > Settings item of command nID as a user would,
    // answering every request with answer; the requests come back.
    std::vector<Seen> Choose(UINT nID, const std::function<int(const ui::ModalRequest&)>& answer)
    {
        std::vector<Seen> seen;
        // The answerer is in force until Choose returns, so requests raised while events settle
        // are recorded and answered as well.
        testsupport::ModalAnswererScope scope(
            [&](const ui::ModalRequest& request)
            {
                // Recorded before the answer is worked out, so the list keeps the order in which
                // requests appeared, even if answering one raises another.
                seen.push_back({request.kind, request.text});
                return answer(request);
            });
        QMenu* tools = frame->GetFrameMenu(QStringLiteral("&Tools"));
        QMenu* settings =
            tools ? testsupport::SubMenu(tools, QStringLiteral("&Settings")) : nullptr;
        QAction* item = settings ? testsupport::FindCommandItem(settings, nID) : nullptr;
        // An EXPECT with a return, because ASSERT can't be used in a function that returns a
        // value. A missing item then gives an empty list as well as a failure.
        EXPECT_TRUE(item) << nID;
        if (!item)
            return seen;
        // Refreshes the items' enabled state as opening the menu would. QAction::trigger does
        // nothing on a disabled item, so a stale state would decide wrongly whether the command
        // runs.
        frame->Commands().UpdateMenu(settings);
        item->trigger();
        // Lets work the command has posted run before the caller looks at the results.
        SettleEvents();
        return seen;
    }

    QString folder;
    QString stateError;
};

// Picks path in the file dialog; in the import dialog also sets the backup.
int AnswerFileDialog(const ui::ModalRequest& request, const QString& path,
                     const QString& backup = QString())
{
    // Any request that isn't a file dialog is cancelled, so a wrong kind of request can't pass as
    // a chosen file.
    auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
    if (!dialog)
        return IDCANCEL;
    dialog->selectFile(path);
    auto* check = dialog->findChild<QCheckBox*>(QStringLiteral("saveCurrentSettings"));
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("settingsFile"));
    // Only a dialog with both backup controls gets them set, so the same helper serves export. An
    // empty backup name unticks the box, which is how tests import without a backup.
    if (check && edit)
    {
        check->setChecked(!backup.isEmpty());
        edit->setText(backup);
    }
    return IDOK;
}

TEST_F(SettingsCommandsTest, ExportWritesTheSettingsFileWithItsExtension)
{
    // Puts at least one value in the profile, so the exported file has a line of the Grid section
    // to look for.
    WriteProfileInt("Grid", "Wrap contents", 1);
    const QString typed = folder + "/mine.txt";
    const auto seen = Choose(res::ID_SETTINGS_EXPORT,
                             [&](const ui::ModalRequest& request)
                             {
                                 EXPECT_EQ(request.kind, "FileDialog");
                                 return AnswerFileDialog(request, typed);
                             });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Export Settings");
    // The extension is added to the whole typed name and doesn't replace the one given: "mine.txt"
    // becomes "mine.txt.ovado61s".
    const QString written = typed + ".ovado61s";
    // Starts as true so that the check below proves the call set it to false, the answer for the
    // text form.
    bool hive = true;
    EXPECT_TRUE(IsSettingsFile(written, hive)) << ReadAll(written).toStdString();
    EXPECT_FALSE(hive);
    // Each value record is written back to front, so the section name "Grid" appears as "dirG".
    EXPECT_TRUE(ReadAll(written).contains("dirG")) << "the Grid section's line";
    // The state file's lines follow the settings, with CR LF where the file itself has a bare LF.
    EXPECT_TRUE(ReadAll(written).endsWith("Current|1\r\n"));
    // The folder of the chosen file is remembered for the next time the dialog opens.
    EXPECT_EQ(GetProfileString("Settings", "IE Settings Initial Dir"), folder);
}

// Export over a file that exists asks once whether to replace it: Save in
// the file dialog runs the dialog's own checks (here through its accept),
// and the program asks about the name with its extension.
TEST_F(SettingsCommandsTest, ExportOverAnExistingFileAsksOnceWhetherToReplaceIt)
{
    WriteProfileInt("Grid", "Wrap contents", 1);
    const QString existing = folder + "/old.ovado61s";
    WriteAll(existing, "old");
    QStringList dialogBoxes; // what the file dialog asked itself
    // Context object of the timer below. It is destroyed before the list and the other locals the
    // callback refers to, and a callback still waiting then is dropped with it.
    QObject guard;
    const auto seen = Choose(
        res::ID_SETTINGS_EXPORT,
        [&](const ui::ModalRequest& request)
        {
            auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
            // Any request other than the file dialog is taken as the program's own question, and
            // Yes lets the export go on.
            if (!dialog)
                return IDYES;
            dialog->selectFile(existing);
            // Must be queued before accept is called: a message box raised in there runs its own
            // event loop, and only a callback already waiting can press its button.
            QTimer::singleShot(0, &guard,
                               [&]
                               {
                                   auto* box = qobject_cast<QMessageBox*>(
                                       QApplication::activeModalWidget());
                                   // No box means the file dialog asked nothing itself, which is
                                   // fine as long as the program asks instead.
                                   if (!box)
                                       return;
                                   dialogBoxes << box->text();
                                   box->button(QMessageBox::Yes)->click();
                               });
            // Save: the file dialog's accept (protected in QFileDialog).
            static_cast<QDialog*>(dialog)->accept();
            // Accept may leave the dialog open if its checks fail, so the answer follows the
            // dialog's result and isn't assumed to be OK.
            return dialog->result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
    // Adds the questions of both sources, the file dialog's own boxes and the program's requests.
    // Zero would mean a silent overwrite, two a repeated question.
    int questions = static_cast<int>(dialogBoxes.size());
    for (const Seen& request : seen)
        if (request.text.contains("already exists"))
            ++questions;
    EXPECT_EQ(questions, 1) << dialogBoxes.join('|').toStdString();
    EXPECT_TRUE(ReadAll(existing).contains("dirG")) << "the file was not replaced";
}

TEST_F(SettingsCommandsTest, ImportReplacesTheSettingsAfterSavingABackup)
{
    // The file to import holds other settings than the current ones.
    WriteProfileInt("Grid", "Wrap contents", 0);
    // Goes into the imported file so that the test can see the running program's recent list
    // change, not just the stored value.
    WriteProfileString("Recently Used Lists\\Recent File List", "File1", "/data/imported.sql");
    const QString imported = folder + "/other.ovado61s";
    // The settings file takes its state part from this file, so it is changed before the write and
    // set back to "Current" afterwards.
    WriteAll(app.m_strStateFilePath, "Imported|1\n");
    QString error;
    SettingsFileHost host = app.MakeSettingsFileHost();
    ASSERT_TRUE(WriteSettingsFile(error, imported, host)) << error.toStdString();
    // Clears the values that were just written out, so whatever is found after the import can only
    // have come from the file.
    RegDeleteTree(HKEY_CURRENT_USER, kProduct);
    WriteAll(app.m_strStateFilePath, "Current|1\n");
    WriteProfileInt("Grid", "Wrap contents", 1);
    // Exists only in the current settings. If it is gone afterwards, the import replaced the
    // profile and didn't merge into it.
    WriteProfileInt("Only", "Current", 7);

    // The test doesn't create the "backups" folder and gives no extension. The import has to
    // supply both.
    const QString backup = folder + "/backups/before";
    const auto seen = Choose(res::ID_SETTINGS_IMPORT,
                             [&](const ui::ModalRequest& request)
                             {
                                 if (request.kind == "FileDialog")
                                     return AnswerFileDialog(request, imported, backup);
                                 return IDNO; // not now
                             });
    // The file dialog and the restart question. A third request would mean an error message or a
    // dialog that came back.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, "MessageBox");
    EXPECT_TRUE(seen[1].text.startsWith("The imported settings will take effect when you restart"));
    // The question was answered with No, so no restart may be left pending.
    EXPECT_FALSE(app.m_bRestartPending);

    EXPECT_EQ(GetProfileInt("Grid", "Wrap contents", -1), 0);
    EXPECT_EQ(GetProfileInt("Only", "Current", -1), -1);
    EXPECT_EQ(ReadAll(app.m_strStateFilePath), "Imported|1\n");
    EXPECT_EQ(app.m_stateValues["Imported"], "1") << "the state file was read again";
    EXPECT_EQ(app.m_recentFiles.GetList()->Entry(0), "/data/imported.sql");
    // The backup holds the settings as they were.
    const QByteArray saved = ReadAll(backup + ".ovado61s");
    // "tnerruC" is the value name "Current" written backwards. The import removes that value, so
    // finding it here proves the backup was written first.
    EXPECT_TRUE(saved.contains("tnerruC")) << saved.toStdString();
    EXPECT_TRUE(saved.endsWith("Current|1\r\n"));
    // The backup's folder and the ticked box are stored after the profile was replaced, otherwise
    // the import would have wiped them.
    EXPECT_EQ(GetProfileString("Settings", "IE Current Settings Location"), folder + "/backups");
    EXPECT_EQ(GetProfileInt("Settings", "IE Save Current Settings", -1), 1);
}

TEST_F(SettingsCommandsTest, FailedImportKeepsTheSettingsAndTellsWhereTheBackupIs)
{
    WriteProfileInt("Grid", "Wrap contents", 1);
    const QString damaged = folder + "/damaged.ovado61s";
    // A whole settings file whose state part holds a zero byte.
    QString error;
    SettingsFileHost host = app.MakeSettingsFileHost();
    ASSERT_TRUE(WriteSettingsFile(error, damaged, host)) << error.toStdString();
    // The length of 5 is needed because the literal holds a zero byte. Without it the array would
    // end after "x|" and the file would not be damaged.
    WriteAll(damaged, ReadAll(damaged) + QByteArray("x|\0\r\n", 5));
    // The file holds 1 and the profile now 2, so a value of 1 at the end would show that part of
    // the damaged file was applied.
    WriteProfileInt("Grid", "Wrap contents", 2);

    const QString backup = folder + "/kept.ovado61s";
    int fileDialogs = 0;
    const auto seen = Choose(res::ID_SETTINGS_IMPORT,
                             [&](const ui::ModalRequest& request)
                             {
                                 // The first dialog picks the damaged file. The one that returns
                                 // after the failure must be cancelled, or the same import would
                                 // be tried over and over.
                                 if (request.kind == "FileDialog")
                                     return ++fileDialogs == 1
                                                ? AnswerFileDialog(request, damaged, backup)
                                                : IDCANCEL;
                                 return IDOK;
                             });
    ASSERT_EQ(seen.size(), 3u) << "file dialog, the failure, the file dialog again";
    EXPECT_EQ(seen[1].kind, "MessageBox");
    EXPECT_TRUE(seen[1].text.contains("damaged")) << seen[1].text.toStdString();
    // The backup is already written when the import fails, and the user has to learn its full path
    // from the message.
    EXPECT_TRUE(seen[1].text.contains(backup)) << seen[1].text.toStdString();
    EXPECT_EQ(GetProfileInt("Grid", "Wrap contents", -1), 2);
    EXPECT_EQ(ReadAll(app.m_strStateFilePath), "Current|1\n");
    EXPECT_TRUE(QFileInfo(backup).isFile());
    // Neither the group nor others may read the backup: masking its permissions with those two
    // bits has to leave 0.
    EXPECT_EQ(QFileInfo(backup).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(SettingsCommandsTest, ImportRefusesAFileThatIsNoSettingsFile)
{
    const QString other = folder + "/notes.ovado61s";
    WriteAll(other, "just text\n");
    WriteProfileInt("Grid", "Wrap contents", 1);
    int fileDialogs = 0;
    const auto seen =
        Choose(res::ID_SETTINGS_IMPORT,
               [&](const ui::ModalRequest& request)
               {
                   // No backup name is passed, so the box is unticked and the refusal message has
                   // no backup to mention.
                   if (request.kind == "FileDialog")
                       return ++fileDialogs == 1 ? AnswerFileDialog(request, other) : IDCANCEL;
                   return IDOK;
               });
    // The file dialog, the refusal and the file dialog again, which the test cancels.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].text, "'" + other + "'\nFile is not a valid OVADO 6.1 settings file.");
    EXPECT_EQ(GetProfileInt("Grid", "Wrap contents", -1), 1);
}

TEST_F(SettingsCommandsTest, OpeningTheSettingsDialogsSavesNoSettings)
{
    // A store without a Settings section: reading what the dialogs propose
    // must not create it, as any change saves the whole store (long work on
    // a large store) while the window waits.
    WriteProfileInt("Grid", "Wrap contents", 1);
    // Lets pending work finish before the store is read, so that the value written above doesn't
    // count as a change made by a dialog.
    SettleEvents();
    const QString store = CRegistryStore::Default().UserFile();
    for (const UINT nID : {res::ID_SETTINGS_EXPORT, res::ID_SETTINGS_IMPORT})
    {
        SCOPED_TRACE(nID);
        // Read anew for each command, so a change made by the first one isn't blamed on the
        // second.
        const QByteArray before = ReadAll(store);
        // Makes sure the store really is on disk. Two reads of a missing file would both give
        // "<missing>" and compare as equal.
        ASSERT_TRUE(before.contains("Wrap contents"));
        const auto seen = Choose(nID,
                                 [](const ui::ModalRequest& request)
                                 {
                                     EXPECT_EQ(request.kind, "FileDialog");
                                     return IDCANCEL;
                                 });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(ReadAll(store), before);
        CRegKey section;
        // Checks the registry itself too, as an empty section could have been created there
        // without yet showing in the file.
        EXPECT_NE(section.Open(HKEY_CURRENT_USER, kProduct + "\\Settings", KEY_READ),
                  ERROR_SUCCESS);
    }
}

TEST_F(SettingsCommandsTest, SettingsCommandsDoNothingWhileSavingIsSuppressed)
{
    app.m_bSuppressSaving = true;
    for (const UINT nID :
         {res::ID_SETTINGS_EXPORT, res::ID_SETTINGS_IMPORT, res::ID_SETTINGS_IMPORT_V5})
    {
        SCOPED_TRACE(nID);
        QMenu* settings = testsupport::SubMenu(frame->GetFrameMenu(QStringLiteral("&Tools")),
                                               QStringLiteral("&Settings"));
        ASSERT_TRUE(settings);
        // The enabled state changes only when the menu is updated, so this has to come after the
        // flag is set and before the check.
        frame->Commands().UpdateMenu(settings);
        EXPECT_FALSE(testsupport::FindCommandItem(settings, nID)->isEnabled());
        // Triggers the item in spite of its state. The empty list shows that not even a dialog
        // came up.
        EXPECT_TRUE(Choose(nID, [](const ui::ModalRequest&) { return IDOK; }).empty());
    }
}

TEST_F(SettingsCommandsTest, HiveImportWithoutItsCompanionAsksAndLeavesTheStateFile)
{
    const QString hivePath = folder + "/saved.ovado61s";
    // Builds the binary form of a settings file, a registry hive. The Grid key added next sits
    // directly below its root, as sections do below the product key.
    ASSERT_TRUE(testsupport::WriteMinimalHive(hivePath, kProductTitle));
    {
        hive_h* hive = hivex_open(QFile::encodeName(hivePath).constData(), HIVEX_OPEN_WRITE);
        ASSERT_TRUE(hive);
        const hive_node_h grid = hivex_node_add_child(hive, hivex_root(hive), "Grid");
        // The DWORD 1 in little-endian order, lowest byte first, as a hive stores it.
        char one[4] = {1, 0, 0, 0};
        hive_set_value value{const_cast<char*>("Wrap contents"), hive_t_REG_DWORD, 4, one};
        EXPECT_EQ(hivex_node_set_values(hive, grid, 1, &value, 0), 0);
        // The changes live in memory until the commit. With a null name hivex writes them back to
        // the file it opened, and this must happen before the handle is closed.
        EXPECT_EQ(hivex_commit(hive, nullptr, 0), 0);
        hivex_close(hive);
    }
    // Differs from the 1 in the hive, so the value read at the end shows which side won.
    WriteProfileInt("Grid", "Wrap contents", 0);
    WriteProfileInt("Only", "Current", 7);
    const auto seen = Choose(res::ID_SETTINGS_IMPORT,
                             [&](const ui::ModalRequest& request)
                             {
                                 if (request.kind == "FileDialog")
                                     return AnswerFileDialog(request, hivePath);
                                 // Yes goes to the question about the missing companion file and
                                 // No to the restart question, told apart by the text.
                                 return request.text.contains("File not found.") ? IDYES : IDNO;
                             });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].text, "'" + hivePath +
                                ".aoefs.dat'\nFile not found. Object explorer filter settings will "
                                "not be imported. Do you want to continue?");
    EXPECT_EQ(GetProfileInt("Grid", "Wrap contents", -1), 1);
    EXPECT_EQ(GetProfileInt("Only", "Current", -1), -1);
    // Without a companion there is no state to import, so the file has to stay as it was while the
    // profile is replaced.
    EXPECT_EQ(ReadAll(app.m_strStateFilePath), "Current|1\n");
}

// One value line of the text form: the record reversed, then its end.
QByteArray ValueLine(const QByteArray& section, const QByteArray& name, const QByteArray& value,
                     int type)
{
    const QByteArray separator = kSettingsFieldSeparator;
    QByteArray record =
        section + separator + name + separator + value + separator + QByteArray::number(type);
    std::reverse(record.begin(), record.end());
    return record + kSettingsRecordEnd + "\r\n";
}

TEST_F(SettingsCommandsTest, ImportSaysWhichValuesItLeftOut)
{
    // A section nested 20,000 levels deep, between two values that are kept.
    QByteArray deep = "L";
    // One level is there already, so the loop adds 19,999 more and the path has 20,000 levels in
    // 39,999 characters.
    for (int i = 1; i < 20000; ++i)
        deep += "\\L";
    // The parts must stand in this order: header, value lines, trailer, then the state lines in
    // plain, unreversed text.
    const QByteArray bytes = QByteArray(kSettingsHeaderTag) + kSettingsRecordEnd + "\r\n" +
                             ValueLine("Grid", "Wrap contents", "0", 4) +
                             ValueLine(deep, "Deep", "x", 1) +
                             ValueLine("Options\\Editor", "Tab Size", "8", 4) +
                             kSettingsTrailerTag + kSettingsRecordEnd + "\r\nImported|1\r\n";
    const QString path = folder + "/deep.ovado61s";
    WriteAll(path, bytes);
    WriteProfileInt("Grid", "Wrap contents", 1);
    const auto seen = Choose(res::ID_SETTINGS_IMPORT,
                             [&](const ui::ModalRequest& request)
                             {
                                 if (request.kind == "FileDialog")
                                     return AnswerFileDialog(request, path);
                                 return IDNO;
                             });
    ASSERT_EQ(seen.size(), 3u) << "file dialog, what was left out, the restart question";
    EXPECT_EQ(seen[1].kind, "MessageBox");
    // Only the first 60 characters of the path are shown, which is 30 times "L\", then dots and
    // the value's name. A path of this length would otherwise fill the message box.
    EXPECT_EQ(seen[1].text.toStdString(),
              "The settings were imported, but 1 value(s) were left out:\n'" +
                  deep.left(60).toStdString() +
                  "...\\Deep': its section is nested 20000 levels deep, deeper than the "
                  "settings can be");
    EXPECT_TRUE(seen[2].text.startsWith("The imported settings will take effect"));
    EXPECT_EQ(GetProfileInt("Grid", "Wrap contents", -1), 0);
    // This value comes after the rejected one, so it shows that the import skipped a line and
    // carried on.
    EXPECT_EQ(GetProfileInt("Options\\Editor", "Tab Size", -1), 8);
    EXPECT_EQ(ReadAll(app.m_strStateFilePath), "Imported|1\n");
}

// A termination signal (a real SIGTERM, through the program's own handler)
// while a settings import runs cancels it as its Cancel does: the settings and the state file stay as they were, and the program
// is closed only once the import has stopped (closing first would end the
// loop the import is waited in and leave it to finish and keep its work).
TEST_F(SettingsCommandsTest, ATerminationSignalCancelsARunningImport)
{
    QByteArray bytes = QByteArray(kSettingsHeaderTag) + kSettingsRecordEnd + "\r\n" +
                       ValueLine("Grid", "Wrap contents", "0", 4);
    // Makes the import last long enough for the watch timer to catch it running. The modulo
    // spreads the values over 100 sections, so V1 lies in Bulk\S1, where the check at the end
    // looks for it.
    for (int i = 0; i < 200000; ++i)
        bytes +=
            ValueLine("Bulk\\S" + QByteArray::number(i % 100), "V" + QByteArray::number(i), "x", 1);
    bytes += QByteArray(kSettingsTrailerTag) + kSettingsRecordEnd + "\r\nImported|1\r\n";
    const QString path = folder + "/large.ovado61s";
    WriteAll(path, bytes);
    WriteProfileInt("Grid", "Wrap contents", 1);

    // The program's own handling of the signals, in this process: the
    // signal is a real one, sent while the import's progress window exists.
    ASSERT_TRUE(termination::CatchSignals());
    // The notifier must be kept while signals are expected. Once it is destroyed, a caught signal
    // no longer reaches the program through it.
    const std::unique_ptr<QSocketNotifier> notifier = termination::DeliverSignalsTo(app);
    ASSERT_TRUE(notifier);
    bool signalled = false;
    bool closedWhileImporting = false;
    QTimer watch;
    // Fires from whatever event loop is running, including the one in which the import is waited
    // for. That is how the test gets to act during the import.
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout,
                     [&]
                     {
                         bool importing = false;
                         // The progress window isn't a modal request the answerer sees, so it is
                         // looked up among all widgets. Its visibility and label show that the
                         // import is still going on.
                         for (QWidget* widget : QApplication::allWidgets())
                             if (auto* progress = qobject_cast<QProgressDialog*>(widget);
                                 progress && progress->isVisible() &&
                                 progress->labelText() == "Importing settings...")
                                 importing = true;
                         // A close posted while the progress window is still up came too early.
                         // The flag is kept, since the later checks can no longer tell when the
                         // close came.
                         if (importing && frame->m_bClosePosted)
                             closedWhileImporting = true;
                         // One signal is enough. The flag is set before the kill, so later ticks
                         // don't send another.
                         if (importing && !signalled)
                         {
                             signalled = true;
                             ::kill(::getpid(), SIGTERM);
                         }
                     });
    watch.start();
    const CloseRequests closes(frame);
    int fileDialogs = 0;
    Choose(res::ID_SETTINGS_IMPORT,
           [&](const ui::ModalRequest& request)
           {
               // A cancelled import may bring the file dialog back, and cancelling it then ends
               // the command.
               if (request.kind == "FileDialog")
                   return ++fileDialogs == 1 ? AnswerFileDialog(request, path) : IDCANCEL;
               return IDNO;
           });
    watch.stop();
    // Without a signal sent during the import the checks below would prove nothing, so this ends
    // the test and doesn't just count as a failure.
    ASSERT_TRUE(signalled) << "the import ended before the signal came";
    EXPECT_FALSE(closedWhileImporting) << "the close did not wait for the import to stop";
    // The close is posted once the import has stopped; a bound only a hang
    // reaches.
    for (int i = 0; i < 3000 && closes.Count() == 0 && !frame->m_bClosePosted; ++i)
    {
        QThread::msleep(10);
        SettleEvents();
    }
    // The signals end this test program as before.
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::signal(signalNumber, SIG_DFL);
    // Either sign will do, as the close may still be posted or may already have reached the
    // window.
    EXPECT_TRUE(closes.Count() > 0 || frame->m_bClosePosted)
        << "the program was not closed after the import stopped";
    EXPECT_EQ(GetProfileInt("Grid", "Wrap contents", -1), 1);
    // One of the bulk values stands for all of them: a cancelled import must not leave part of its
    // values behind.
    EXPECT_EQ(GetProfileString("Bulk\\S1", "V1", "<none>"), "<none>");
    EXPECT_EQ(ReadAll(app.m_strStateFilePath), "Current|1\n");
}

TEST_F(SettingsCommandsTest, ExportProposesComputerDotUserAndTheDate)
{
    const QByteArray savedUser = qgetenv("USER");
    // Kept apart from the value, because an empty USER and an unset one both read as an empty
    // array but must be restored differently.
    const bool bHadUser = qEnvironmentVariableIsSet("USER");
    QString host = QSysInfo::machineHostName();
    // The dot separates computer and user in the proposed name, so a dot within the host name
    // becomes a hyphen: "my.host" gives "my-host".
    for (QChar& c : host)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-')))
            c = QLatin1Char('-');
    // With USER unset the name is expected to come from the account database, looked up by the
    // effective user id.
    const passwd* entry = ::getpwuid(::geteuid());
    ASSERT_TRUE(entry);
    const QString account = QString::fromLocal8Bit(entry->pw_name).replace('.', '-');
    const QString date = QDate::currentDate().toString("yyyy-MM-dd");
    // In the first case the dot and the space of "ann.lee smith" both become hyphens, giving
    // "ann-lee-smith". The second unsets USER and expects the account name.
    const struct
    {
        const char* user; // null: unset
        QString expected;
    } cases[] = {
        {"ann.lee smith", "OVADO61-" + host + ".ann-lee-smith-" + date},
        {nullptr, "OVADO61-" + host + "." + account + "-" + date},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.user ? c.user : "(unset)");
        if (c.user)
            qputenv("USER", c.user);
        else
            qunsetenv("USER");
        QString proposed;
        Choose(res::ID_SETTINGS_EXPORT,
               [&](const ui::ModalRequest& request)
               {
                   // Reads the proposal from the dialog before it is cancelled. If nothing is
                   // selected, value(0) gives an empty string and the comparison fails cleanly.
                   if (auto* dialog = qobject_cast<QFileDialog*>(request.dialog))
                       proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
                   return IDCANCEL;
               });
        EXPECT_EQ(proposed, c.expected);
    }
    if (bHadUser)
        qputenv("USER", savedUser);
    else
        qunsetenv("USER");
}

TEST(ConvertV5ListEntryTest, EntriesTakeTheVersion61Form)
{
    // With three fields the first two are trimmed and swapped and the third becomes "...", while
    // the connection string stays but loses its PWD part. With fewer fields only the text before
    // the marker remains, so "A | B" comes back without its DSN. An entry without the marker is
    // returned unchanged.
    const struct
    {
        QString entry;
        QString converted;
    } cases[] = {
        {"A | B | C" + kMarker + "DSN=x", "B | A | ..." + kMarker + "DSN=x"},
        {" A  | B  | C" + kMarker + "DSN=x;PWD=secret", "B | A | ..." + kMarker + "DSN=x"},
        {"DSN=old" + kMarker + "DSN=old", "DSN=old"},
        {"A | B" + kMarker + "DSN=x", "A | B"},
        {"no marker | at all", "no marker | at all"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertV5ListEntry(c.entry), c.converted) << c.entry.toStdString();
}

// Adds a version-5 key and install folder, plus version-6.1 settings that an import keeps,
// overwrites or drops. Each value set here has its counterpart in the checks of the migration
// test.
class V5ImportTest : public SettingsCommandsTest
{
protected:
    void SetUp() override
    {
        SettingsCommandsTest::SetUp();
        install = folder + "/OVADO50";
        ASSERT_TRUE(QDir().mkpath(install));
        // The presence of this file is what makes the folder count as an install folder. The
        // refusal test removes just this one.
        WriteAll(install + "/OVADO50.EXE", "MZ");
        // Ends in CR LF on purpose: after the import the program's state file is expected to have
        // a bare LF.
        WriteAll(install + "/aoefs.txt", "FromV5|1\r\n");

        SetV5("Configure", "Startup", 2u);
        SetV5("Configure", "Batch Separator", "GO");
        SetV5("Configure", "LoginTimeOut", 30u);
        SetV5("Grid", "View contents", 1u);
        SetV5("Query\\Font", "FaceName", "Courier");
        // 4294967284 is 2^32 - 12, the unsigned form of -12. The font height is negative, and the
        // import must keep its sign.
        SetV5("Query\\Font", "Height", 4294967284u);
        // The two entries differ in kind: a path loses everything up to its last backslash and
        // becomes "Sales", while one that starts with FILEDSN= must keep its path.
        SetV5("Recent DSNs", "DSN1", "C:\\ODBC\\Sales");
        SetV5("Recent DSNs", "DSN2", "FILEDSN=C:\\dsn\\a.dsn");
        SetV5("Recent Data Links", "DL1", "A | B | C" + kMarker + "Provider=MSDASQL;DSN=x");
        SetV5("Recent DSN-less Logins", "DSNLessLogin1", "C:\\dir\\DRIVER=SQLite3;Database=d");
        SetV5("General\\Find", "Find_0", "first");
        // Leaves numbers 1 and 2 unused. This version-5 history has to arrive with its gap, unlike
        // the version-6.1 one below.
        SetV5("General\\Find", "Find_3", "fourth");

        // Version 6.1 settings: one it keeps, one version 5 knows.
        WriteProfileInt("Options\\Environment\\Connections", "Display OC in CM", 1);
        WriteProfileString("Options\\Results\\Grid\\Find", "Find_0", "a");
        // Find_1 is left out, so the import has a gap to close: "c" should move from Find_2 to
        // Find_1.
        WriteProfileString("Options\\Results\\Grid\\Find", "Find_2", "c");
        WriteProfileInt("Grid", "Wrap contents", 0);
        // Neither kept by the import nor known to version 5, so its absence proves a successful
        // import and its presence a refused one.
        WriteProfileInt("Only61", "Gone", 5);
    }

    // Runs the version-5 import once through the menu, with a backup if asked, and declines the
    // restart.
    std::vector<Seen> RunImport(const QString& typedFolder, bool backup)
    {
        return Choose(res::ID_SETTINGS_IMPORT_V5,
                      [&](const ui::ModalRequest& request)
                      {
                          if (request.kind != "CImportFromV5Dlg")
                              return IDNO; // the restart question
                          // The kind checked above is what justifies the static cast. The
                          // qobject_cast only makes sure that the request carries a QDialog.
                          auto* dialog = static_cast<CImportFromV5Dlg*>(
                              qobject_cast<QDialog*>(request.dialog));
                          if (!dialog || dialog->InstallFolderEdit()->text() == "done")
                              return IDCANCEL;
                          dialog->InstallFolderEdit()->setText(typedFolder);
                          dialog->SaveCurrentSettingsCheck()->setChecked(backup);
                          if (backup)
                              dialog->SettingsFileEdit()->setText(folder + "/v5backup");
                          return IDOK;
                      });
    }

    // Types the install folder once, answers the refusal with OK and
    // cancels the dialog that comes back.
    std::vector<Seen> RunRefusedImport()
    {
        int dialogs = 0;
        return Choose(res::ID_SETTINGS_IMPORT_V5,
                      [&](const ui::ModalRequest& request)
                      {
                          if (request.kind != "CImportFromV5Dlg")
                              return IDOK;
                          // The dialog comes back after the refusal and would be refused again
                          // with the same folder, so the second one is cancelled.
                          if (++dialogs > 1)
                              return IDCANCEL;
                          auto* dialog = static_cast<CImportFromV5Dlg*>(
                              qobject_cast<QDialog*>(request.dialog));
                          dialog->InstallFolderEdit()->setText(install);
                          return IDOK;
                      });
    }

    QString install;
};

TEST_F(V5ImportTest, MigratesTheVersion5SettingsOnceAndKeepsWhatOnly61Has)
{
    auto seen = RunImport(install, true);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, "MessageBox");

    // Startup items are numbered differently in the two versions: the 2 stored by version 5 has to
    // arrive as 5.
    EXPECT_EQ(GetProfileInt("Customize\\Application Startup", "Startup Item", -1), 5);
    EXPECT_EQ(GetProfileString("Options\\New Connections", "Batch Separator"), "GO");
    EXPECT_EQ(GetProfileInt("Options\\New Connections", "Login Time-Out", -1), 30);
    // Comes from version 5's "View contents" of 1 and replaces the 0 that was set under the new
    // name.
    EXPECT_EQ(GetProfileInt("Grid", "Wrap contents", -1), 1);
    EXPECT_EQ(GetProfileString("Options\\Editor\\Font", "FaceName"), "Courier");
    EXPECT_EQ(GetProfileInt("Options\\Editor\\Font", "Height", 0), -12);
    EXPECT_EQ(GetProfileString("General\\Find", "Find_0"), "first");
    EXPECT_EQ(GetProfileString("General\\Find", "Find_3"), "fourth");
    // The default comes back only if the value doesn't exist, so "<gap>" shows that the entry was
    // neither filled nor moved.
    EXPECT_EQ(GetProfileString("General\\Find", "Find_1", "<gap>"), "<gap>");
    EXPECT_EQ(GetProfileString("Recently Used Lists\\Recent ODBC Data Sources", "DSN1"), "Sales");
    EXPECT_EQ(GetProfileString("Recently Used Lists\\Recent ODBC Data Sources", "DSN2"),
              "FILEDSN=C:\\dsn\\a.dsn");
    EXPECT_EQ(GetProfileString("Recently Used Lists\\Recent OLE DB Data Links", "DL1"),
              "B | A | ..." + kMarker + "Provider=MSDASQL;DSN=x");
    // The folder in front is cut off, so "C:\dir\DRIVER=SQLite3;Database=d" arrives as the bare
    // connection string.
    EXPECT_EQ(
        GetProfileString("Recently Used Lists\\Recent ODBC \"DSN-less\" Logins", "DSNLessLogin1"),
        "DRIVER=SQLite3;Database=d");
    // Kept: version 6.1's own values, a history closed up.
    EXPECT_EQ(GetProfileInt("Options\\Environment\\Connections", "Display OC in CM", -1), 1);
    // The history had entries 0 and 2. After closing up, "c" is number 1 and number 2 must be
    // gone, or the entry would be listed twice.
    EXPECT_EQ(GetProfileString("Options\\Results\\Grid\\Find", "Find_1"), "c");
    EXPECT_EQ(GetProfileString("Options\\Results\\Grid\\Find", "Find_2", "<none>"), "<none>");
    EXPECT_EQ(GetProfileInt("Only61", "Gone", -1), -1);
    // The version-5 state file replaced the file, but what the program
    // holds of folders and files stays.
    EXPECT_EQ(ReadAll(app.m_strStateFilePath), "FromV5|1\n");
    EXPECT_EQ(app.m_stateValues["FromV5"], "1");
    // "enoG" is the name "Gone" reversed. The import removes that value, so the backup must have
    // been written before.
    EXPECT_TRUE(ReadAll(folder + "/v5backup.ovado61s").contains("enoG"))
        << "the backup holds the settings from before";

    // The version-5 lists were converted in place, with their flags set.
    const QString converted = GetV5("Recent Data Links", "DL1");
    EXPECT_EQ(converted, "B | A | ..." + kMarker + "Provider=MSDASQL;DSN=x");
    // The converted DSN-less logins are read from a separate key whose name ends in 1, not from
    // the key the old entries were put in.
    EXPECT_EQ(GetV5("Recent DSN-less Logins1", "DSNLessLogin1"), "DRIVER=SQLite3;Database=d");

    // A second import converts nothing again: the converted entry would
    // otherwise swap its fields back.
    seen = RunImport(install, false);
    ASSERT_EQ(seen.size(), 2u);
    // Converted a second time, "B | A | ..." would become "A | B | ...", which this comparison
    // would catch.
    EXPECT_EQ(GetV5("Recent Data Links", "DL1"), converted);
    EXPECT_EQ(GetProfileString("Recently Used Lists\\Recent OLE DB Data Links", "DL1"),
              "B | A | ..." + kMarker + "Provider=MSDASQL;DSN=x");
}

TEST_F(V5ImportTest, RefusesAFolderWithoutTheVersion5Program)
{
    QFile::remove(install + "/OVADO50.EXE");
    const auto seen = RunRefusedImport();
    // The import dialog, the refusal and the dialog again. The restart question must not appear.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].text, "OVADO 5.0 install location is not valid.");
    EXPECT_EQ(GetProfileInt("Only61", "Gone", -1), 5);
}

TEST_F(V5ImportTest, SaysWhenThereAreNoVersion5Settings)
{
    // The install folder stays valid, so the missing key is the only reason left for a refusal.
    RegDeleteTree(HKEY_CURRENT_USER, kV5);
    const auto seen = RunRefusedImport();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].text, "OVADO 5.0 settings not found.");
    EXPECT_EQ(GetProfileInt("Only61", "Gone", -1), 5);
}

} // namespace

namespace
{
TEST_F(V5ImportTest, StartUpImportSavesNoBackupAndKeepsNothing)
{
    // Removes the version-6.1 settings the fixture wrote, so the start-up offer meets a profile
    // without any.
    RegDeleteTree(HKEY_CURRENT_USER, kProduct);
    // Starts as true, so the check below passes only if the dialog appeared and had both controls
    // disabled.
    bool backupControlsEnabled = true;
    std::vector<Seen> seen;
    {
        // The offer doesn't come from the menu, so Choose can't be used and the test sets up its
        // own answerer.
        testsupport::ModalAnswererScope scope(
            [&](const ui::ModalRequest& request)
            {
                seen.push_back({request.kind, request.text});
                if (request.kind != "CImportFromV5Dlg")
                    return IDYES; // import now
                auto* dialog =
                    static_cast<CImportFromV5Dlg*>(qobject_cast<QDialog*>(request.dialog));
                backupControlsEnabled = dialog->SaveCurrentSettingsCheck()->isEnabled() ||
                                        dialog->SettingsFileEdit()->isEnabled();
                dialog->InstallFolderEdit()->setText(install);
                return IDOK;
            });
        OfferV5SettingsImport();
        SettleEvents();
    }
    // The offer and the import dialog. Unlike the menu command, the import at start-up must not
    // end with a restart question.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text.section('\n', 0, 0), "Orvane (using ADO) 5.0 settings found.");
    EXPECT_FALSE(backupControlsEnabled);
    EXPECT_EQ(GetProfileInt("Customize\\Application Startup", "Startup Item", -1), 5);
    // Kept by the menu import, but here the profile was emptied first and version 5 has no such
    // value, so it must not appear.
    EXPECT_EQ(GetProfileInt("Options\\Environment\\Connections", "Display OC in CM", -1), -1);
    EXPECT_EQ(ReadAll(app.m_strStateFilePath), "FromV5|1\n");
    // The test folder is where the other tests put their backups. An empty list shows that none
    // was written there.
    EXPECT_EQ(QDir(folder).entryList({"*.ovado61s"}), QStringList());
}
} // namespace
