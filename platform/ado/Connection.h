// ADO's Connection object. So far it carries what the error texts read: the
// Errors collection of provider errors from the connection's last failed
// operation. The program holds connections through ConnectionPtr, a
// reference-counted pointer that may be null. The members are virtual, as
// ADO's are interface members, so another implementation can stand behind
// the same pointer.
#pragma once

#include "platform/ado/AdoErrors.h"

#include <memory>

namespace ADODB
{

class Connection
{
public:
    Connection();
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The connection's error collection; the same object for the life of the
    // connection, never null.
    virtual ErrorsPtr Errors() const;

private:
    ErrorsPtr m_errors;
};

using ConnectionPtr = std::shared_ptr<Connection>;

} // namespace ADODB
