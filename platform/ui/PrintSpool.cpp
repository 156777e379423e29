#include "platform/ui/PrintSpool.h"

#include "platform/ui/InputHold.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>
#include <QTemporaryFile>
#include <QTimer>

#include <cups/cups.h>
#include <dlfcn.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// The print dialog's further options for the print system (pages per
// sheet, banners, priority...), as name and value in turn: the property
// Qt's own engine for the print system keeps them under.
const auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The call of the print system's client library that queues a job.
struct CupsCalls
{
    decltype(&cupsPrintFile) printFile = nullptr;
};

// The library is loaded once and stays: Qt's print plugin holds it too.
const CupsCalls* LoadCups()
{
    static const CupsCalls calls = []
    {
        CupsCalls loaded;
        void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return loaded;
        loaded.printFile =
            reinterpret_cast<decltype(&cupsPrintFile)>(::dlsym(library, "cupsPrintFile"));
        return loaded;
    }();
    return calls.printFile ? &calls : nullptr;
}

// The options Qt's own engine gives a job of this printer.
std::vector<std::pair<QByteArray, QByteArray>> JobOptions(const QPrinter& printer)
{
    std::vector<std::pair<QByteArray, QByteArray>> options;
    const QPageLayout layout = printer.pageLayout();
    options.emplace_back("media", layout.pageSize().key().toLocal8Bit());
    const int nCopies = printer.copyCount();
    if (nCopies > 1)
    {
        options.emplace_back("copies", QByteArray::number(nCopies));
        if (printer.collateCopies())
            options.emplace_back("Collate", "True");
    }
    switch (printer.duplex())
    {
    case QPrinter::DuplexNone:
        options.emplace_back("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", layout.orientation() == QPageLayout::Portrait
                                          ? "two-sided-long-edge"
                                          : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    if (layout.orientation() == QPageLayout::Landscape)
        options.emplace_back("landscape", "");
    const QStringList further = printer.printEngine()->property(kCupsOptions).toStringList();
    for (qsizetype i = 0; i + 1 < further.size(); i += 2)
        options.emplace_back(further[i].toLocal8Bit(), further[i + 1].toLocal8Bit());
    return options;
}
} // namespace

CPrintSpool::CPrintSpool(QPrinter& printer) : m_printer(printer)
{
    if (printer.outputFormat() != QPrinter::NativeFormat || !printer.outputFileName().isEmpty() ||
        printer.printerName().isEmpty())
        return;
    // No ".pdf" ending: that would turn the printer into a PDF writer, and
    // the job would lose the printer's own paper and margins.
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("ovado61-print-XXXXXX")));
    file.setAutoRemove(false);
    if (!file.open())
        return;
    m_strFile = file.fileName();
    file.close();
    printer.setOutputFileName(m_strFile);
}

CPrintSpool::~CPrintSpool()
{
    if (m_strFile.isEmpty())
        return;
    m_printer.setOutputFileName(QString());
    QFile::remove(m_strFile);
}

bool CPrintSpool::Submit()
{
    if (m_strFile.isEmpty())
        return true;
    const CupsCalls* cups = LoadCups();
    if (!cups)
        return false;
    // The job is named as Qt's engine names it: the printer without its
    // instance, the document's name as the title.
    const QByteArray name = m_printer.printerName().section(u'/', 0, 0).toLocal8Bit();
    const QByteArray file = QFile::encodeName(m_strFile);
    const QByteArray title = m_printer.docName().toLocal8Bit();
    const auto options = JobOptions(m_printer);
    std::vector<cups_option_t> cupsOptions;
    for (const auto& [key, value] : options)
        cupsOptions.push_back(
            {const_cast<char*>(key.constData()), const_cast<char*>(value.constData())});

    // The print system may be another machine: the job goes out from a
    // thread of its own while the window's event loop turns. Every page is
    // in it by now, so Esc no longer stops it.
    std::atomic<bool> bDone{false};
    int nJob = 0;
    std::thread sender(
        [&]
        {
            nJob = cups->printFile(name.constData(), file.constData(), title.constData(),
                                   int(cupsOptions.size()),
                                   cupsOptions.empty() ? nullptr : cupsOptions.data());
            bDone = true;
        });
    {
        std::atomic<bool> ignored{false};
        ui::CInputHold hold(ignored);
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &loop,
                         [&]
                         {
                             if (bDone)
                                 loop.quit();
                         });
        poll.start();
        if (!bDone)
            loop.exec();
    }
    sender.join();
    return nJob != 0;
}
