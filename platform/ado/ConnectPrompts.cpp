#include "platform/ado/ConnectPrompts.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace ADODB
{
namespace
{

ConnectPrompts& Installed()
{
    static ConnectPrompts prompts;
    return prompts;
}

std::atomic<bool> g_nobodyAnswers{false};

} // namespace

void SetConnectPrompts(const ConnectPrompts& prompts)
{
    Installed() = prompts;
}

bool AskForDataSource(QString& dsn)
{
    const auto prompt = Installed().dataSource;
    return prompt && prompt(nullptr, dsn);
}

bool AskForCredentials(const QString& dsnOrDriver, QString& user, QString& password)
{
    const auto prompt = Installed().credentials;
    return prompt && prompt(nullptr, dsnOrDriver, user, password);
}

bool AskForDriverConnect(const QString& dataSource, const QString& driver,
                         QString& odbcConnectString)
{
    const auto prompt = Installed().driverConnect;
    return prompt && prompt(nullptr, dataSource, driver, odbcConnectString);
}

void SetNobodyAnswersConnectPrompts(bool nobody)
{
    g_nobodyAnswers = nobody;
}

bool NobodyAnswersConnectPrompts()
{
    return g_nobodyAnswers.load();
}

bool WaitForConnect(const std::function<bool()>& finished)
{
    if (const auto wait = Installed().waitForConnect)
    {
        const int answer = wait(finished);
        if (answer >= 0)
            return answer == 1;
    }
    while (!finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

} // namespace ADODB
