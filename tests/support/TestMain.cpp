#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include "platform/ui/Application.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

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

int FailUnexpectedModal(const ui::ModalRequest& request)
{
    ADD_FAILURE() << "unexpected modal " << request.kind.toStdString() << ": "
                  << request.text.toStdString();
    return 2; // IDCANCEL
}
} // namespace

QString TestHome() { return HomeFolder(); }

QString MakeTempFolder(const QString& prefix)
{
    static int counter = 0;
    QString path = HomeFolder() + "/tmp/" + prefix + QString::number(++counter);
    QDir().mkpath(path);
    return path;
}

ScopedModalScript::ScopedModalScript(std::vector<int> answers) : m_answers(std::move(answers))
{
    m_previous = ui::SetModalAnswerer([this](const ui::ModalRequest& request) {
        m_requests.push_back(request);
        if (m_requests.size() > m_answers.size())
        {
            ADD_FAILURE() << "no scripted answer for modal " << request.kind.toStdString() << ": "
                          << request.text.toStdString();
            return 2;
        }
        return m_answers[m_requests.size() - 1];
    });
}

ScopedModalScript::~ScopedModalScript() { ui::SetModalAnswerer(std::move(m_previous)); }

} // namespace testsupport

int main(int argc, char** argv)
{
    // The environment must be in place before Qt or any layer reads it.
    QTemporaryDir home(QDir::tempPath() + "/ovado61-test-XXXXXX");
    if (!home.isValid())
        return 1;
    const QString root = home.path();
    for (const char* sub : {"config", "data", "cache", "state", "runtime", "tmp", "Documents", "Desktop"})
        QDir().mkpath(root + "/" + sub);
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    testsupport::HomeFolder() = root;
    testsupport::SetEnv("HOME", root);
    testsupport::SetEnv("XDG_CONFIG_HOME", root + "/config");
    testsupport::SetEnv("XDG_DATA_HOME", root + "/data");
    testsupport::SetEnv("XDG_CACHE_HOME", root + "/cache");
    testsupport::SetEnv("XDG_STATE_HOME", root + "/state");
    testsupport::SetEnv("XDG_RUNTIME_DIR", root + "/runtime");
    testsupport::SetEnv("XDG_DOCUMENTS_DIR", root + "/Documents");
    testsupport::SetEnv("XDG_DESKTOP_DIR", root + "/Desktop");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::unsetenv("ODBCINI");
    ::unsetenv("ODBCSYSINI");

    CApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ui::SetModalAnswerer(testsupport::FailUnexpectedModal);
    return RUN_ALL_TESTS();
}
