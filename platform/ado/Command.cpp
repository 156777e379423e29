#include "platform/ado/Command.h"

#include "platform/ado/detail/OdbcProperties.h"

namespace ADODB
{

Command::Command()
    : m_properties(std::make_shared<ADODB::Properties>(detail::MakeCommandProperties()))
{
}

void Command::PutActiveConnection(const ConnectionPtr& connection)
{
    m_connection = connection;
}

} // namespace ADODB
