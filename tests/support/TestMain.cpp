#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include "platform/ado/DriverCall.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace testsupport
{
namespace
{
QString& HomeFolder()
{
    static QString home;
    return home;
}

void SetEnv(const char* name, const QString& value)
{
    ::setenv(name, QDir::toNativeSeparators(value).toUtf8().constData(), 1);
}

bool WriteCounterFile(const QString& path, const char* text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == qint64(std::strlen(text)) &&
           file.flush();
}

int FailUnexpectedModal(const ui::ModalRequest& request)
{
    ADD_FAILURE() << "unexpected modal " << request.kind.toStdString() << ": "
                  << request.text.toStdString();
    return 2; // IDCANCEL
}
} // namespace

QString TestHome()
{
    return HomeFolder();
}

QString TestMonoFont()
{
    return QString::fromLocal8Bit(qgetenv("OV_TEST_MONO_FONT"));
}

namespace
{
// Binds "Courier New" and "monospace" to face for this process, through a
// fontconfig file of its own in folder that takes the system's and adds a
// strong match (an installed Courier New is left out, so the binding holds
// everywhere). Fontconfig reads its files once, so this comes before Qt
// starts. False when the file cannot be written.
bool BindMonoFont(const QString& folder, const QString& face)
{
    QString escaped = face.toHtmlEscaped();
    QString conf =
        QStringLiteral("<?xml version=\"1.0\"?>\n"
                       "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                       "<fontconfig>\n"
                       "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                       "  <selectfont><rejectfont><pattern>\n"
                       "    <patelt name=\"family\"><string>Courier New</string></patelt>\n"
                       "  </pattern></rejectfont></selectfont>\n");
    for (const char* alias : {"Courier New", "monospace"})
        conf += QStringLiteral("  <match target=\"pattern\">\n"
                               "    <test qual=\"any\" name=\"family\"><string>%1</string></test>\n"
                               "    <edit name=\"family\" mode=\"prepend_first\" "
                               "binding=\"strong\"><string>%2</string></edit>\n"
                               "  </match>\n")
                    .arg(QString::fromLatin1(alias), escaped);
    conf += QStringLiteral("</fontconfig>\n");
    const QString path = folder + "/fonts.conf";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(conf.toUtf8()) < 0 || !file.flush())
        return false;
    SetEnv("FONTCONFIG_FILE", path);
    return true;
}

// Whether "Courier New" and "monospace" resolve to face; says which they
// resolve to otherwise.
bool MonoFontBound(const QString& face)
{
    bool bBound = true;
    for (const char* alias : {"Courier New", "monospace"})
    {
        QFont font(QString::fromLatin1(alias));
        font.setStyleHint(QFont::TypeWriter);
        // Qt names the foundry after a face that more than one makes.
        QString family = QFontInfo(font).family();
        family.remove(QRegularExpression(QStringLiteral(" \\[[^]]*\\]$")));
        if (family != face)
        {
            std::fprintf(stderr,
                         "OV_TEST_MONO_FONT: \"%s\" resolves to \"%s\", not \"%s\": is the "
                         "face installed? (scripts/setup.sh installs it)\n",
                         alias, family.toUtf8().constData(), face.toUtf8().constData());
            bBound = false;
        }
    }
    return bBound;
}
} // namespace

QString MakeTempFolder(const QString& prefix)
{
    static int counter = 0;
    QString path = HomeFolder() + "/tmp/" + prefix + QString::number(++counter);
    QDir().mkpath(path);
    return path;
}

ScopedModalScript::ScopedModalScript(std::vector<int> answers) : m_answers(std::move(answers))
{
    m_previous = ui::SetModalAnswerer(
        [this](const ui::ModalRequest& request)
        {
            m_requests.push_back(request);
            if (m_requests.size() > m_answers.size())
            {
                ADD_FAILURE() << "no scripted answer for modal " << request.kind.toStdString()
                              << ": " << request.text.toStdString();
                return 2;
            }
            return m_answers[m_requests.size() - 1];
        });
}

ScopedModalScript::~ScopedModalScript()
{
    ui::SetModalAnswerer(std::move(m_previous));
}

} // namespace testsupport

int main(int argc, char** argv)
{
    // The program's code runs in this process as it runs in the program,
    // which ignores SIGPIPE from its start: libpq's cancel writes to a
    // server that may have hung up, and that write must fail, not end the
    // test program. Programs a test starts get it back at its default.
    ::signal(SIGPIPE, SIG_IGN);
    // The environment must be in place before Qt or any layer reads it.
    QTemporaryDir home(QDir::tempPath() + "/ovado61-test-XXXXXX");
    if (!home.isValid())
        return 1;
    const QString root = home.path();
    for (const char* sub :
         {"config", "data", "cache", "state", "runtime", "tmp", "Documents", "Desktop"})
        QDir().mkpath(root + "/" + sub);
    QFile::setPermissions(root + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    testsupport::HomeFolder() = root;
    testsupport::SetEnv("HOME", root);
    testsupport::SetEnv("XDG_CONFIG_HOME", root + "/config");
    testsupport::SetEnv("XDG_DATA_HOME", root + "/data");
    testsupport::SetEnv("XDG_CACHE_HOME", root + "/cache");
    testsupport::SetEnv("XDG_STATE_HOME", root + "/state");
    testsupport::SetEnv("XDG_RUNTIME_DIR", root + "/runtime");
    testsupport::SetEnv("XDG_DOCUMENTS_DIR", root + "/Documents");
    testsupport::SetEnv("XDG_DESKTOP_DIR", root + "/Desktop");
    // The memory counters say the machine's memory is mostly free, for this
    // process and every program it starts, so that no test meets the
    // low-memory warning because other jobs hold the machine's memory; the
    // warning's own tests point the counters at files of their own.
    const QString memory = root + "/memory";
    QDir().mkpath(memory);
    if (!testsupport::WriteCounterFile(memory + "/meminfo",
                                       "MemTotal: 16000000 kB\nMemFree: 15000000 kB\n"
                                       "MemAvailable: 15000000 kB\nSwapTotal: 0 kB\n"
                                       "SwapFree: 0 kB\nCommitLimit: 8000000 kB\n"
                                       "Committed_AS: 1000000 kB\n") ||
        !testsupport::WriteCounterFile(memory + "/overcommit_memory", "0\n"))
        return 1;
    testsupport::SetEnv("OV_MEMINFO", memory + "/meminfo");
    testsupport::SetEnv("OV_OVERCOMMIT_MEMORY", memory + "/overcommit_memory");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::unsetenv("ODBCINI");
    ::unsetenv("ODBCSYSINI");
    // OV_TEST_MONO_FONT names the face the fixed-pitch text is to be set
    // in, so that a result that depends on one face's widths shows.
    const QString face = testsupport::TestMonoFont();
    if (!face.isEmpty() && !testsupport::BindMonoFont(root, face))
        return 1;

    CApplication app(argc, argv);
    if (!face.isEmpty() && !testsupport::MonoFontBound(face))
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    ui::SetModalAnswerer(testsupport::FailUnexpectedModal);
    const int result = RUN_ALL_TESTS();
    // A test may leave a driver call handed away (a closed connection's
    // disconnect) still inside the driver, whose clean-up at exit would
    // destroy the locks that call holds. As the program itself does, such a
    // call is given a moment (none once a call has missed its deadline), and
    // one still running ends the tests without the libraries' clean-up.
    if (!ADODB::GivenUpDriverCallsRunning())
        ADODB::WaitForAbandonedDriverCalls(5000);
    if (ADODB::AbandonedDriverCallsRunning())
    {
        std::fflush(nullptr);
        ::_exit(result);
    }
    return result;
}
