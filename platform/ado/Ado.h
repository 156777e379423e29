// ActiveX Data Objects in place: the program includes this header for ADO's
// objects (namespace ADODB), their enumerations and the VARIANT values they
// hand out. Failures of ADO calls raise _com_error (platform/com).
#pragma once

#include "platform/ado/AdoEnums.h"
#include "platform/ado/AdoErrors.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/ConnectionEvents.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/DataLinks.h"
#include "platform/ado/Field.h"
#include "platform/ado/Fields.h"
#include "platform/ado/Properties.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/SchemaRowsets.h"
#include "platform/ado/TypeMapping.h"
#include "platform/ado/Udl.h"
#include "platform/ado/ValueText.h"
#include "platform/ado/Variant.h"
#include "platform/ado/VariantBytes.h"
#include "platform/com/Com.h"
