// ADO's Command object as the program uses it: bound to a connection
// (ActiveConnection) and carrying the provider's command property set, which
// the provider-properties dump lists. One thread at a time; nothing here
// touches the driver, so nothing throws except Properties().Item.
#pragma once

#include "platform/ado/ConnectionEvents.h"
#include "platform/ado/Properties.h"

#include <QString>

namespace ADODB
{

class Command
{
public:
    Command();
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    virtual ConnectionPtr ActiveConnection() const { return m_connection; }
    virtual void PutActiveConnection(const ConnectionPtr& connection);
    virtual QString CommandText() const { return m_commandText; }
    virtual void PutCommandText(const QString& text) { m_commandText = text; }
    virtual PropertiesPtr Properties() const { return m_properties; }

private:
    ConnectionPtr m_connection;
    QString m_commandText;
    PropertiesPtr m_properties;
};

using CommandPtr = std::shared_ptr<Command>;

} // namespace ADODB
