// The provider's property sets under their OLE DB names: a connection's
// initialisation properties (from its connection string before Open, from
// the connect request after) and, once open, its data-source information
// from SQLGetInfo and attributes, read as it opens; and the fixed sets of commands and
// recordsets that the provider-properties dump lists. Only the live
// "Current Catalog" reaches the driver later; property setters may raise
// _com_error.
#pragma once

#include "platform/ado/Properties.h"
#include "platform/ado/detail/OdbcConnection.h"

#include <memory>
#include <vector>

namespace ADODB::detail
{

// The data-source information of a connected handle, read once as the
// connection opens (on the connect's thread), and the connection's whole
// set with it: building the set from info reaches no driver.
std::vector<PropertyPtr> MakeDataSourceInfo(SQLHDBC dbc, const std::weak_ptr<ConnectionCore>& core);
std::vector<PropertyPtr> MakeConnectionProperties(const std::shared_ptr<ConnectionCore>& core,
                                                  const std::vector<PropertyPtr>& info);
std::vector<PropertyPtr> MakeCommandProperties();
std::vector<PropertyPtr> MakeRecordsetProperties(long maxRecords);

// Reads the current catalog of an open connection; raises the provider's
// error when the driver refuses.
QString CurrentCatalog(ConnectionCore& core);
void PutCurrentCatalog(ConnectionCore& core, const QString& catalog);

} // namespace ADODB::detail
