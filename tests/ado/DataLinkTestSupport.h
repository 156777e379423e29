// Shared by the data link tests: a modal answerer that can fill a dialog
// through the request's dialog pointer before answering, and records each
// request's kind, text and caption (the previous answerer comes back when it
// goes out of scope); and the Connection page's inputs with a helper that
// sets them on a dialog as the user would.
#pragma once

#include "platform/ado/DataLinkDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <vector>

namespace testsupport
{

struct AnsweredRequest
{
    QString kind;
    QString text;
    QString caption;
};

class ScopedDialogAnswerer
{
public:
    explicit ScopedDialogAnswerer(std::function<int(const ui::ModalRequest&)> answer)
    {
        m_previous = ui::SetModalAnswerer(
            [this, answer = std::move(answer)](const ui::ModalRequest& request)
            {
                m_requests.push_back({request.kind, request.text, request.caption});
                return answer(request);
            });
    }
    ~ScopedDialogAnswerer() { ui::SetModalAnswerer(std::move(m_previous)); }
    ScopedDialogAnswerer(const ScopedDialogAnswerer&) = delete;
    ScopedDialogAnswerer& operator=(const ScopedDialogAnswerer&) = delete;

    const std::vector<AnsweredRequest>& Requests() const { return m_requests; }

private:
    std::vector<AnsweredRequest> m_requests;
    ui::ModalAnswerer m_previous;
};

// What the user sets on the Connection page.
struct ConnectionInput
{
    bool byName = true;
    QString dsn{};
    QString driver{};
    QString database{};
    QString user{};
    QString password{};
    bool blankPassword = false;
    bool allowSaving = false;
    QString catalog{};
};

inline void Fill(ADODB::DataLinkDialog& dialog, const ConnectionInput& input)
{
    (input.byName ? dialog.UseDataSourceNameButton() : dialog.UseConnectionStringButton())
        ->setChecked(true);
    dialog.DataSourceCombo()->setEditText(input.dsn);
    dialog.DriverCombo()->setEditText(input.driver);
    dialog.DatabaseEdit()->setText(input.database);
    dialog.UserEdit()->setText(input.user);
    dialog.PasswordEdit()->setText(input.password);
    dialog.BlankPasswordCheck()->setChecked(input.blankPassword);
    dialog.AllowSavingPasswordCheck()->setChecked(input.allowSaving);
    dialog.CatalogCombo()->setEditText(input.catalog);
}

} // namespace testsupport
