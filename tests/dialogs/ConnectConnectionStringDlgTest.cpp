// The connection-string dialog on its own, with nothing of the program
// behind it: OK refuses an empty text, hands the trimmed text to the
// caller's connect function, closes when it answers true and otherwise
// stays open with the text selected for the user to mend.
#include "dialogs/ConnectConnectionStringDlg.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextCursor>

#include <deque>
#include <vector>

namespace
{
// Answers modal requests with a function, restoring the previous answerer.
class ScopedAnswerer
{
public:
    explicit ScopedAnswerer(ui::ModalAnswerer answerer)
        : m_previous(ui::SetModalAnswerer(std::move(answerer)))
    {
    }
    ~ScopedAnswerer() { ui::SetModalAnswerer(std::move(m_previous)); }

private:
    ui::ModalAnswerer m_previous;
};
} // namespace

TEST(ConnectConnectionStringDlgTest, OkHandsTheTrimmedTextToTheConnectFunctionUntilItIsDone)
{
    struct Case
    {
        const char* name;
        std::vector<QString> typed;    // the user's text at each time the dialog asks
        std::vector<bool> connected;   // the connect function's answers, in turn
        int result;                    // what DoModal answers
        std::vector<QString> attempts; // what the connect function got
        int nMessages;                 // message boxes shown
        std::vector<QString> selected; // the selected text each time the dialog asks
    };
    const QString bad = QStringLiteral("DSN=Nowhere");
    const QString good = QStringLiteral("DSN=Somewhere;UID=u");
    const Case cases[] = {
        {"typed and connected",
         {QStringLiteral("  ") + good + QStringLiteral("\n")},
         {true},
         IDOK,
         {good},
         0,
         {QString()}},
        {"an empty text is refused before any connect",
         {QStringLiteral(" \n "), good},
         {true},
         IDOK,
         {good},
         1,
         {QString(), QString()}},
        {"a failed connect keeps the dialog, its text selected",
         {bad, good},
         {false, true},
         IDOK,
         {bad, good},
         0,
         {QString(), bad}},
        {"cancelled after a failed connect", {bad}, {false}, IDCANCEL, {bad}, 0, {QString(), bad}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::deque<QString> typed(c.typed.begin(), c.typed.end());
        std::deque<bool> connected(c.connected.begin(), c.connected.end());
        std::vector<QString> attempts;
        std::vector<QString> selected;
        int nMessages = 0;
        ScopedAnswerer answerer(
            [&](const ui::ModalRequest& request)
            {
                if (request.kind == QStringLiteral("MessageBox"))
                {
                    EXPECT_EQ(request.text,
                              QStringLiteral("Connection string is a required field."));
                    ++nMessages;
                    return IDOK;
                }
                auto* dialog = qobject_cast<CConnectConnectionStringDlg*>(request.dialog);
                if (request.kind != QStringLiteral("CConnectConnectionStringDlg") || !dialog)
                    return IDCANCEL;
                selected.push_back(dialog->ConnectionStringEdit()->textCursor().selectedText());
                if (typed.empty())
                    return IDCANCEL;
                dialog->ConnectionStringEdit()->setPlainText(typed.front());
                typed.pop_front();
                return IDOK;
            });
        CConnectConnectionStringDlg dialog(nullptr, QString(),
                                           [&](const QString& text)
                                           {
                                               attempts.push_back(text);
                                               const bool bDone = connected.front();
                                               connected.pop_front();
                                               return bDone;
                                           });
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(nMessages, c.nMessages);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(dialog.m_strConnectionString, c.attempts.back());
    }
}
