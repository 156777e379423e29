// bench_settings: Tools > Settings > Export and Import through their dialog,
// at 10,000 values and with a text settings file of about 24 MB, each beside
// a floor (reading or writing the same bytes and finding its record ends),
// with the event loop's lateness while the dialog works (see README.md).
#include "../QueryWindowBench.h"

#include "common/CommandIds.h"
#include "dialogs/ExportImportSettingsDlg.h"
#include "dialogs/SettingsFile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSaveFile>

#include <cstdio>
#include <cstring>

namespace
{
// count values in sections of 100, below the product key.
void Seed(int count, int valueBytes)
{
    CRegistryBatch batch;
    for (int i = 0; i < count; ++i)
    {
        const QString section = QStringLiteral("Bench\\Section %1").arg(i / 100);
        if (i % 2)
            WriteProfileInt(section, QStringLiteral("Value %1").arg(i), i);
        else
            WriteProfileString(section, QStringLiteral("Value %1").arg(i),
                               QString(valueBytes, QLatin1Char('v')));
    }
    batch.Commit();
}

// One export or import through the dialog, as the user confirms a file;
// its time and the event loop's lateness meanwhile.
struct Run
{
    double ms = 0;
    double p99 = 0;
    double max = 0;
    double ownMax = 0; // the part of the worst lateness the window's thread was busy
    bool ok = false;
};

Run ThroughDialog(bool bExport, const QString& path, const SettingsFileHost& host)
{
    ui::SetModalAnswerer(
        [&](const ui::ModalRequest& request)
        {
            if (auto* dialog = qobject_cast<QFileDialog*>(request.dialog))
            {
                dialog->selectFile(path);
                // No backup first: the import alone is measured.
                if (auto* check =
                        dialog->findChild<QCheckBox*>(QStringLiteral("saveCurrentSettings")))
                    check->setChecked(false);
                return IDOK;
            }
            return IDNO;
        });
    CExportImportSettingsDlg dialog(nullptr, !bExport, QString(), bExport,
                                    {host, QFileInfo(path).path(), {}, {}});
    bench::LoopProbe probe;
    Run run;
    bool done = false;
    QElapsedTimer timer;
    probe.Start();
    timer.start();
    QTimer::singleShot(0,
                       [&]
                       {
                           run.ok = dialog.DoModal() == IDOK;
                           done = true;
                       });
    bench::RunLoopUntil([&] { return done; }, 600000);
    run.ms = bench::Milliseconds(timer);
    probe.Stop();
    run.p99 = probe.P99();
    run.max = probe.Max();
    run.ownMax = probe.OwnMax();
    ui::SetModalAnswerer({});
    return run;
}

// Tools > Settings > Export or Import as the user runs it in the program,
// with settings saved at the end of each turn of the event loop as the
// program does: what the program holds saved first, an import's backup of
// the current settings, the folders remembered after it, and the restart
// offered after an import declined.
Run ThroughMenu(bool bExport, const QString& path, const QString& backup,
                const SettingsFileHost& host)
{
    CMainApp app;
    app.m_pDocTemplate = CreateQueryDocTemplate();
    app.m_strStateFilePath = host.stateFilePath;
    app.m_bStateFileRead = 1;
    auto* frame = new CMainFrame();
    frame->LoadFrame(res::IDR_MAINFRAME);
    app.m_pMainWnd = frame;
    frame->show();
    QApplication::processEvents();
    CRegistryStore::Default().SetSaveAtEndOfTurn(true);
    ui::SetModalAnswerer(
        [&](const ui::ModalRequest& request)
        {
            auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
            if (!dialog)
                return IDNO;
            dialog->selectFile(path);
            if (auto* check = dialog->findChild<QCheckBox*>(QStringLiteral("saveCurrentSettings")))
                check->setChecked(true);
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("settingsFile")))
                edit->setText(backup);
            return IDOK;
        });
    QFile::remove(bExport ? path : backup);
    bench::LoopProbe probe;
    Run run;
    bool done = false;
    QElapsedTimer timer;
    probe.Start();
    timer.start();
    QTimer::singleShot(0,
                       [&]
                       {
                           frame->Commands()
                               .GetAction(bExport ? res::ID_SETTINGS_EXPORT
                                                  : res::ID_SETTINGS_IMPORT)
                               ->trigger();
                           done = true;
                       });
    bench::RunLoopUntil([&] { return done; }, 600000);
    // The settings the command changed are saved at the end of its turn.
    QApplication::processEvents();
    run.ms = bench::Milliseconds(timer);
    probe.Stop();
    run.p99 = probe.P99();
    run.max = probe.Max();
    run.ownMax = probe.OwnMax();
    run.ok = QFileInfo(bExport ? path : backup).isFile();
    ui::SetModalAnswerer({});
    CRegistryStore::Default().SetSaveAtEndOfTurn(false);
    delete frame;
    return run;
}

// The floor of an import: the file's bytes read and every record end found.
double ReadFloor(const QString& path, int& records)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    records = 0;
    for (qsizetype at = 0; (at = bytes.indexOf(kSettingsRecordEnd, at)) >= 0; at += 32)
        ++records;
    return bench::Milliseconds(timer);
}

// The floor of an export: the same bytes written whole.
double WriteFloor(const QString& path, const QByteArray& bytes)
{
    QElapsedTimer timer;
    timer.start();
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.commit();
    return bench::Milliseconds(timer);
}

void Print(const char* what, const Run& run, double floorMs)
{
    std::printf("%-40s %9.0f ms  floor %7.0f ms  ratio %6.1f  loop p99 %7.1f ms  max %7.1f ms "
                "(busy %.1f ms)  %s%s\n",
                what, run.ms, floorMs, run.ms / std::max(floorMs, 0.1), run.p99, run.max,
                run.ownMax, run.p99 < 50 && run.max < 500 ? "goal met" : "goal NOT met",
                run.ok ? "" : " (FAILED)");
}
} // namespace

int main(int argc, char** argv)
{
    int nValues = 10000;
    int nMegabytes = 24;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--values") == 0)
            nValues = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--mb") == 0)
            nMegabytes = std::atoi(argv[i + 1]);
    }
    QTemporaryDir settings;
    bench::UseSettingsFolder(settings.path());
    QApplication qapp(argc, argv);
    SetRegistryKey(QStringLiteral("Velkora"));
    SetProfileName(QStringLiteral("Orvane (using ADO) 6.1"));
    QTemporaryDir data;
    SettingsFileHost host;
    host.stateFilePath = data.path() + "/aoefs.dat";
    host.checkStateText = [](const QByteArray& text, QByteArray& checked, QString&)
    {
        checked = text;
        return true;
    };
    {
        QFile state(host.stateFilePath);
        state.open(QIODevice::WriteOnly);
        state.write("Filter|a\n");
    }
    std::printf("goal: the event loop's p99 < 50 ms and max < 500 ms while the dialog works\n");

    // Each value's text is long enough that the whole file reaches the size asked for.
    const struct
    {
        const char* name;
        int values;
        int valueBytes;
    } sizes[] = {
        {"values", nValues, 20},
        {"MB text", nMegabytes * 1024 * 1024 / 190, 100},
    };
    for (const auto& size : sizes)
    {
        RegDeleteTree(HKEY_CURRENT_USER,
                      QStringLiteral("Software\\Velkora\\Orvane (using ADO) 6.1"));
        Seed(size.values, size.valueBytes);
        const QString path = data.path() + QStringLiteral("/bench.ovado61s");
        QFile::remove(path);
        const Run exported = ThroughDialog(true, path, host);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        file.close();
        const double writeFloor = WriteFloor(data.path() + "/floor.ovado61s", bytes);
        std::printf("%d values, %.1f MB file\n", size.values, bytes.size() / 1048576.0);
        Print("export (floor: write the bytes)", exported, writeFloor);
        int records = 0;
        const double readFloor = ReadFloor(path, records);
        const Run imported = ThroughDialog(false, path, host);
        Print("import (floor: read, find record ends)", imported, readFloor);
        if (&size == &sizes[std::size(sizes) - 1])
        {
            // A file the program itself exported, then imported again.
            const QString menuPath = data.path() + "/menu.ovado61s";
            const Run menuExport = ThroughMenu(true, menuPath, QString(), host);
            Print("export from the menu", menuExport, writeFloor);
            const Run menuImport =
                ThroughMenu(false, menuPath, data.path() + "/backup.ovado61s", host);
            Print("import from the menu, backup first", menuImport, readFloor);
        }
    }
    return 0;
}
