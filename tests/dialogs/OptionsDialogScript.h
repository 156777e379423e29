// Answers the modal seam for the option dialog tests: the dialog of the
// test's type gets each scripted step in turn (a step works the controls
// and buttons and answers as the dialog closed), message boxes are
// answered OK and recorded with their icon bits, and a folder dialog goes
// to its own handler. Anything else fails the test. Header only; test main
// thread.
#pragma once

#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QStringList>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace optionstest
{

template <class Dialog>
class DialogScript
{
public:
    using Step = std::function<int(Dialog&)>;
    using FolderStep = std::function<int(QFileDialog&)>;

    explicit DialogScript(std::deque<Step> steps, FolderStep onFolder = {})
        : m_steps(std::move(steps)), m_onFolder(std::move(onFolder))
    {
        m_previous = ui::SetModalAnswerer(
            [this](const ui::ModalRequest& request)
            {
                if (request.kind == QStringLiteral("MessageBox"))
                {
                    m_messages << request.text;
                    m_icons.push_back(request.type & MB_ICONMASK);
                    return IDOK;
                }
                if (request.kind == QStringLiteral("FolderDialog"))
                {
                    m_folderTitles << request.caption;
                    auto* folder = qobject_cast<QFileDialog*>(request.dialog);
                    if (!m_onFolder || !folder)
                    {
                        ADD_FAILURE() << "unexpected folder dialog";
                        return IDCANCEL;
                    }
                    return m_onFolder(*folder);
                }
                auto* dialog = dynamic_cast<Dialog*>(request.dialog);
                if (!dialog || m_steps.empty())
                {
                    ADD_FAILURE() << "unexpected " << request.kind.toStdString();
                    return IDCANCEL;
                }
                m_captions << request.caption;
                const Step step = m_steps.front();
                m_steps.pop_front();
                return step(*dialog);
            });
    }
    ~DialogScript()
    {
        ui::SetModalAnswerer(std::move(m_previous));
        EXPECT_TRUE(m_steps.empty()) << "the dialog was asked fewer times than scripted";
    }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    QStringList m_messages;
    std::vector<unsigned> m_icons;
    QStringList m_captions;
    QStringList m_folderTitles;

private:
    std::deque<Step> m_steps;
    FolderStep m_onFolder;
    ui::ModalAnswerer m_previous;
};

// Clicks the dialog's button of role (OK or Cancel) as the user does and
// answers as the dialog then stands: IDOK once it was accepted, IDCANCEL
// once rejected, 0 while it is still open.
inline int ClickButton(QDialog& dialog, QDialogButtonBox::StandardButton role)
{
    dialog.setResult(-1);
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
    {
        if (QPushButton* button = box->button(role))
        {
            EXPECT_TRUE(button->isEnabled());
            button->click();
            break;
        }
    }
    QApplication::processEvents();
    if (dialog.result() == QDialog::Accepted)
        return IDOK;
    if (dialog.result() == QDialog::Rejected)
        return IDCANCEL;
    return 0;
}

} // namespace optionstest
