// What the editor's tests share: the settings each test starts from, files
// in a folder of the test's own, keys sent to the editor as a user types
// them, and the two places an editor lives in: a document with its editor
// on the fake host (HostedEditorTest) or a query window of a shown main
// frame (EditorWindowTest). Test main thread only.
#pragma once

#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "platform/registry/Profile.h"
#include "tests/editor/FakeEditorHost.h"
#include "tests/support/QueryWindowHost.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>

#include <memory>
#include <optional>

namespace testsupport
{

inline void Settle()
{
    SettleEvents();
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Each character as the key press that types it.
inline void Type(CQryView* view, const QString& text)
{
    for (const QChar ch : text)
    {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(view, &press);
    }
}

inline void Press(CQryView* view, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view, &press);
}

// The program's settings key and profile with no options stored, so no
// test sees what an earlier one of the process left there.
inline void StartFromClearOptions(const QString& profile)
{
    SetRegistryKey("Velkora");
    SetProfileName(profile);
    WriteProfileString("Options", std::optional<QString>(), std::optional<QString>());
}

// The windows of these tests are disconnected, and titles begin with the
// caption that says so.
inline const QString kDisconnectedCaption = QStringLiteral("[Disconnected] - ");

// A document with its editor on a fake host, nothing else of the program
// made. The host's documents folder is the test's folder.
class HostedEditorTest : public ::testing::Test
{
protected:
    explicit HostedEditorTest(QString folderPrefix,
                              QString profile = QString::fromLatin1(kProductTitle))
        : m_folderPrefix(std::move(folderPrefix)), m_profile(std::move(profile))
    {
    }

    void SetUp() override
    {
        StartFromClearOptions(m_profile);
        folder = MakeTempFolder(m_folderPrefix);
        host.documentsFolder = folder;
    }

    void TearDown() override
    {
        Close();
        Settle();
    }

    // A new document, untitled as a new window's, or with file loaded, and
    // its editor, handed to the fake host as a query window hands itself to
    // them. False when the document refused.
    bool Open(const QString& file = QString())
    {
        Close();
        m_editor = std::make_unique<FakeHostedEditor>(host);
        doc = m_editor->Doc();
        view = m_editor->View();
        Settle();
        if (file.isEmpty())
        {
            if (!doc->OnNewDocument())
                return false;
            doc->SetTitle(QStringLiteral("Untitled_1 - (New Query)"));
            return true;
        }
        if (!doc->OnOpenDocument(file))
            return false;
        doc->SetPathName(file);
        return true;
    }

    void Close()
    {
        view = nullptr;
        doc = nullptr;
        m_editor.reset();
    }

    QString File(const QString& name) const { return folder + QLatin1Char('/') + name; }

    // Writes bytes to name in the test's folder; the file's path.
    QString Write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = File(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }

    FakeEditorHost host;
    COrvaneDoc* doc = nullptr;
    CQryView* view = nullptr;
    QString folder;

private:
    QString m_folderPrefix;
    QString m_profile;
    std::unique_ptr<FakeHostedEditor> m_editor;
};

// Query windows of a shown main frame, opened disconnected; their documents
// count as unmodified when the test ends, so closing asks nothing.
class EditorWindowTest : public QueryWindowHost
{
protected:
    explicit EditorWindowTest(QString folderPrefix)
        : QueryWindowHost(HostOptions{.clearOptions = true}),
          m_folderPrefix(std::move(folderPrefix))
    {
    }

    void SetUp() override
    {
        QueryWindowHost::SetUp();
        folder = MakeTempFolder(m_folderPrefix);
    }

    void TearDown() override
    {
        for (CChildFrame* window : frame->m_queryWindows)
            if (auto* pDoc = Doc(window))
                pDoc->SetModifiedFlag(FALSE);
        QueryWindowHost::TearDown();
    }

    CChildFrame* OpenWindow(const QString& file = QString())
    {
        CChildFrame* window = frame->CreateQueryWindow(QString(), file, QString(), TRUE);
        Settle();
        return window;
    }

    static COrvaneDoc* Doc(CChildFrame* window)
    {
        return window ? dynamic_cast<COrvaneDoc*>(window->GetActiveDocument()) : nullptr;
    }

    QString File(const QString& name) const { return folder + QLatin1Char('/') + name; }

    // Writes bytes to name in the test's folder; the file's path.
    QString Write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = File(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }

    QString folder;

private:
    QString m_folderPrefix;
};

} // namespace testsupport
