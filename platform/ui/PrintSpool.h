// A print job for a printer of the print system (CUPS), painted into a spool
// file of its own and handed to the print system only once every page is in
// it. Qt's own engine for such a printer hands the pages painted so far to
// the printer when the job ends, also when the job was aborted: a print
// stopped part way would print those pages. Through the spool a stopped
// print leaves nothing queued.
//
// The spool file is what Qt's engine would have sent (its PDF), and the
// job goes out with the options Qt's engine would have given it: the
// paper, copies, collation, sides, orientation and the print dialog's
// further options. The print system's client library is loaded when a job
// goes out, as Qt's own print plugin loads it, not with the program. UI
// thread only; nothing here throws.
#pragma once

#include <QString>

class QPrinter;

class CPrintSpool
{
public:
    // Points printer's output at a spool file when it is a printer of the
    // print system and the job goes to no file; otherwise leaves it alone.
    explicit CPrintSpool(QPrinter& printer);
    // Points the printer's output back where it was and removes the spool
    // file: a job not submitted leaves nothing behind.
    ~CPrintSpool();
    CPrintSpool(const CPrintSpool&) = delete;
    CPrintSpool& operator=(const CPrintSpool&) = delete;

    // The job goes through the spool file.
    bool IsSpooling() const { return !m_strFile.isEmpty(); }

    // Hands the finished spool file to the print system as one job; the
    // window's event loop goes on meanwhile with the program's input held.
    // False when the print system took no job.
    bool Submit();

private:
    QPrinter& m_printer;
    QString m_strFile;
};
