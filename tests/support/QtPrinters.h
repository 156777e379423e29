// How a failing comparison shows Qt's text types. GoogleTest otherwise
// prints a QString as its raw bytes ("2-byte object <53-00>"), which says
// nothing about which text differed. The build includes this header first in
// every test source, so argument-dependent lookup finds these wherever a
// test compares Qt values.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << ::testing::PrintToString(text.toStdString());
}

inline void PrintTo(QStringView text, std::ostream* out)
{
    *out << ::testing::PrintToString(text.toString().toStdString());
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << ::testing::PrintToString(bytes.toStdString());
}

inline void PrintTo(QChar character, std::ostream* out)
{
    *out << ::testing::PrintToString(QString(character).toStdString());
}
