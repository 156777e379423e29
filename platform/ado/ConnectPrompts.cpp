#include "platform/ado/ConnectPrompts.h"

namespace ADODB
{
namespace
{

ConnectPrompts& Installed()
{
    static ConnectPrompts prompts;
    return prompts;
}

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

} // namespace ADODB
