// CFileException: a file the program writes could not be created, written
// or put in place. Carries the cause (numbered as FileExceptionCause) and
// the file's name, which the execute-and-save worker shows as
// "'<file>'.\n" followed by the cause's sentence. Plain value; any thread.
#pragma once

#include "common/ErrorText.h"

#include <QString>

#include <exception>

class CFileException : public std::exception
{
public:
    CFileException(FileExceptionCause cause, QString fileName, QString detail = QString())
        : m_cause(static_cast<int>(cause)), m_strFileName(std::move(fileName)),
          m_strDetail(std::move(detail)), m_what(m_strFileName.toUtf8())
    {
    }

    const char* what() const noexcept override { return m_what.constData(); }

    int m_cause;
    QString m_strFileName;
    // The system's own words for the failure, when it gave any.
    QString m_strDetail;

private:
    QByteArray m_what;
};
