// What the export tests do around the program: answer its modal requests
// from a script (the export dialog among them) and read and write the
// files it exports and reads. Header only; UI thread.
#pragma once

#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "results/ExportDialogEx.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace resultstest
{
// Answers the modal requests in turn with the given steps; a request
// beyond them is cancelled. Every request is kept.
class ExportScript
{
public:
    using Step = std::function<int(const ui::ModalRequest&)>;
    explicit ExportScript(std::deque<Step> steps) : m_steps(std::move(steps))
    {
        m_previous = ui::SetModalAnswerer(
            [this](const ui::ModalRequest& request)
            {
                requests.push_back(request);
                if (m_steps.empty())
                    return IDCANCEL;
                Step step = std::move(m_steps.front());
                m_steps.pop_front();
                return step(request);
            });
    }
    ~ExportScript() { ui::SetModalAnswerer(std::move(m_previous)); }
    ExportScript(const ExportScript&) = delete;
    ExportScript& operator=(const ExportScript&) = delete;

    std::vector<ui::ModalRequest> requests;

private:
    std::deque<Step> m_steps;
    ui::ModalAnswerer m_previous;
};

// The step that picks path and file type nFormat in the export dialog and
// lets setup change the choices before OK; any other request is cancelled.
inline ExportScript::Step Choose(const QString& path, int nFormat,
                                 std::function<void(CExportDialogEx&)> setup = {})
{
    return [path, nFormat, setup](const ui::ModalRequest& request)
    {
        auto* dialog = dynamic_cast<CExportDialogEx*>(request.dialog);
        if (!dialog)
            return IDCANCEL;
        dialog->selectNameFilter(dialog->nameFilters().value(nFormat - 1));
        emit dialog->filterSelected(dialog->selectedNameFilter());
        dialog->selectFile(path);
        if (setup)
            setup(*dialog);
        return IDOK;
    };
}

// The whole file; a missing file reads as empty, so a test that needs the
// file to be there and empty checks that it exists.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

} // namespace resultstest
