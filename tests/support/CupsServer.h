// A print server of the test's own: the print system's scheduler (cupsd)
// started in a temporary folder with a configuration of its own, listening
// on a Unix socket in that folder only, with one printer queue that is the
// server's default. The queue accepts jobs but is paused, so every job the
// server took stays in its list with the document it received; a test
// counts them and reads their pages. Stopped and removed with the object.
//
// Programs reach the server through CUPS_SERVER, which the print system's
// client library reads once per process: a test sets it (Environment())
// before anything in the process asks for a printer. The scheduler and its
// tools come from the cups-daemon and cups-client packages
// (scripts/setup.sh installs them). Test main thread only; nothing throws.
#pragma once

#include "tests/support/SpawnedProcess.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport
{

class CupsServer
{
public:
    CupsServer() = default;
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // Starts the scheduler and makes the queue; false with the reason in
    // error when either failed.
    bool Start(const QString& queue, QString& error);

    // What CUPS_SERVER is set to for the client library to reach it.
    QString Socket() const;
    QString Queue() const { return m_strQueue; }

    // Every job the server took, whatever became of it, as lpstat lists
    // them; empty when it took none.
    QStringList Jobs(QString& error) const;
    // The documents the server holds for its jobs, as files of its spool.
    QStringList Documents() const;

private:
    // Runs one of the print system's tools against the server; false with
    // its output in error when it failed.
    bool RunTool(const QString& tool, const QStringList& arguments, QString& output) const;

    QTemporaryDir m_folder{QStringLiteral("/tmp/ov-cups-XXXXXX")};
    SpawnedProcess m_scheduler;
    QString m_strQueue;
};

} // namespace testsupport
