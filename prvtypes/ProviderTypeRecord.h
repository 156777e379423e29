// ProviderTypeRecord: one data type of a provider as the nineteen texts the
// provider types dialog shows and its report writes, each already rendered
// for display; an empty text means the value was missing or unreadable. The
// type's name is not part of it: it is the record's key.
#pragma once

#include <QString>

struct ProviderTypeRecord
{
    QString m_strAdoType;
    QString m_strAutoUniqueValue;
    QString m_strBestMatch;
    QString m_strCaseSensitive;
    QString m_strColumnSize;
    QString m_strCreateParams;
    QString m_strFixedPrecScale;
    QString m_strGuid;
    QString m_strIsFixedLength;
    QString m_strIsLong;
    QString m_strIsNullable;
    QString m_strLiteralPrefixSuffix;
    QString m_strLocalTypeName;
    QString m_strMaximumScale;
    QString m_strMinimumScale;
    QString m_strSearchable;
    QString m_strTypeLib;
    QString m_strUnsignedAttribute;
    QString m_strVersion;
};
