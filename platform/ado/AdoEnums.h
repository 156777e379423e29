// ADO's enumerations with ADO's names and numbers, in the ADODB namespace as
// ADO's type library declares them. Pure values.
#pragma once

#include "platform/com/ComTypes.h"

namespace ADODB
{

// The data type of a Field, Parameter or Property. adArray is a flag that is
// combined with another type.
enum DataTypeEnum : int
{
    adEmpty = 0,
    adTinyInt = 16,
    adSmallInt = 2,
    adInteger = 3,
    adBigInt = 20,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adUnsignedBigInt = 21,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDecimal = 14,
    adNumeric = 131,
    adBoolean = 11,
    adError = 10,
    adUserDefined = 132,
    adVariant = 12,
    adIDispatch = 9,
    adIUnknown = 13,
    adGUID = 72,
    adDate = 7,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adBSTR = 8,
    adChar = 129,
    adVarChar = 200,
    adLongVarChar = 201,
    adWChar = 130,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adBinary = 128,
    adVarBinary = 204,
    adLongVarBinary = 205,
    adChapter = 136,
    adFileTime = 64,
    adDBFileTime = 137,
    adPropVariant = 138,
    adVarNumeric = 139,
    adArray = 0x2000
};

// The attribute bits of a Property.
enum PropertyAttributesEnum : int
{
    adPropNotSupported = 0,
    adPropRequired = 1,
    adPropOptional = 2,
    adPropRead = 512,
    adPropWrite = 1024
};

// The State of a Connection, Recordset or Command: closed or open, and
// while open possibly connecting, executing or fetching (bits).
enum ObjectStateEnum : int
{
    adStateClosed = 0,
    adStateOpen = 1,
    adStateConnecting = 2,
    adStateExecuting = 4,
    adStateFetching = 8
};

// The file formats of Recordset::Save: ADO's binary Advanced Data TableGram
// and its XML persistence format.
enum PersistFormatEnum : int
{
    adPersistADTG = 0,
    adPersistXML = 1
};

// ADO's own error numbers. An ADO failure raises the HRESULT of the number
// in FACILITY_CONTROL (AdoErrorHResult).
enum ErrorValueEnum : int
{
    adErrInvalidArgument = 3001,
    adErrItemNotFound = 3265
};

constexpr HRESULT AdoErrorHResult(ErrorValueEnum error)
{
    return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, error);
}

} // namespace ADODB
