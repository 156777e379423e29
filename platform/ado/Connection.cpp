#include "platform/ado/Connection.h"

namespace ADODB
{

Connection::Connection() : m_errors(std::make_shared<ADODB::Errors>()) {}

Connection::~Connection() = default;

ErrorsPtr Connection::Errors() const
{
    return m_errors;
}

} // namespace ADODB
