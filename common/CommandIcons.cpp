#include "common/CommandIcons.h"

#include "common/CommandIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QIconEnginePlugin>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>

#include <map>
#include <memory>

namespace
{
// Command ids and their icon names; ids shared by several menus and the
// toolbar appear once, so every place shows the same picture.
const std::map<UINT, const char*>& IconNames()
{
    static const std::map<UINT, const char*> names = {
        {res::ID_NEW_QUERY_CURRENT_CONNECTION, "document-new"}, // New Query with Current Connection
        {res::ID_FILE_OPEN, "document-open"},                   // Open File
        {res::ID_OPEN_FILES_WITH_CONNECTION, "folder-open"},    // Open Files with Connection
        {ID_FILE_SAVE, "document-save"},                        // Save
        {ID_FILE_SAVE_AS, "document-save-as"},                  // Save As
        {ID_FILE_PRINT_DIRECT, "document-print"},               // Print
        {ID_FILE_PRINT_PREVIEW, "document-print-preview"},
        {ID_EDIT_CUT, "edit-cut"},
        {ID_EDIT_COPY, "edit-copy"},
        {ID_EDIT_PASTE, "edit-paste"},
        {ID_EDIT_UNDO, "edit-undo"},
        {ID_EDIT_REDO, "edit-redo"},
        {ID_EDIT_SELECT_ALL, "edit-select-all"},
        {ID_EDIT_FIND, "edit-find"},
        {ID_EDIT_REPLACE, "edit-find-replace"},
        {ID_FIND_IN_FILES, "system-search"},                  // Find in Files
        {ID_STOP_FIND_IN_FILES, "process-stop"},              // Stop Find in Files
        {ID_TOGGLE_OBJECT_EXPLORER, "network-server"},        // Object Explorer
        {216, "text-x-generic"},                              // Output
        {ID_RECONNECT, "view-refresh"},                       // Reconnect
        {ID_DISCONNECT, "network-offline"},                   // Disconnect
        {ID_EXECUTE_QUERY, "media-playback-start"},           // Execute Query
        {ID_EXECUTE_AND_SAVE_AS, "document-save-as"},         // Execute and Save As
        {ID_CANCEL_QUERY, "media-playback-stop"},             // Cancel Executing Query
        {ID_COMMIT_TRANSACTION, "emblem-default"},            // Commit Transaction
        {ID_ROLLBACK_TRANSACTION, "edit-undo"},               // Rollback Transaction
        {ID_PREVIOUS_RESULT_GRID, "go-previous"},             // Previous Result Grid
        {ID_NEXT_RESULT_GRID, "go-next"},                     // Next Result Grid
        {ID_FIRST_RESULT_GRID, "go-first"},                   // First Result Grid
        {ID_LAST_RESULT_GRID, "go-last"},                     // Last Result Grid
        {ID_GO_TO_GRID, "go-jump"},                           // Go to Grid
        {res::ID_GO_TO_LINE, "go-jump"},                      // Go to Line
        {ID_TOGGLE_MESSAGES_OR_GRID, "x-office-spreadsheet"}, // Messages or Results Grid
        {ID_QUICK_WINDOWS, "preferences-system-windows"},     // Quick Windows
        {res::ID_HELP_README, "help-browser"},                // Readme
    };
    return names;
}

// Qt's own engine for SVG files, the one QIcon picks for a ".svg" name;
// null when Qt has none.
QIconEnginePlugin* SvgIconEnginePlugin()
{
    static QIconEnginePlugin* const plugin = []() -> QIconEnginePlugin*
    {
        const auto drawsSvg = [](const QJsonObject& metaData)
        {
            const QJsonArray keys = metaData.value(QLatin1String("MetaData"))
                                        .toObject()
                                        .value(QLatin1String("Keys"))
                                        .toArray();
            return keys.contains(QLatin1String("svg"));
        };
        for (const QStaticPlugin& plugin : QPluginLoader::staticPlugins())
            if (drawsSvg(plugin.metaData()))
                if (auto* engines = qobject_cast<QIconEnginePlugin*>(plugin.instance()))
                    return engines;
        for (const QString& folder : QCoreApplication::libraryPaths())
        {
            const QDir dir(folder + QLatin1String("/iconengines"));
            for (const QString& file : dir.entryList(QDir::Files))
            {
                QPluginLoader loader(dir.filePath(file));
                if (drawsSvg(loader.metaData()))
                    if (auto* engines = qobject_cast<QIconEnginePlugin*>(loader.instance()))
                        return engines;
            }
        }
        return nullptr;
    }();
    return plugin;
}

// A bundled SVG picture that is read the first time it is drawn or asked
// about. Qt's SVG engine reads and checks the whole file when the icon is
// made; the program makes every command's icon when it builds its menus and
// toolbars, and most are not drawn until a menu opens. Every question is
// then answered by Qt's own engine for the file, so the icon is drawn and
// greyed exactly as one made from the file at once.
class CBundledIconEngine : public QIconEngine
{
public:
    explicit CBundledIconEngine(QString path) : m_path(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        if (QIconEngine* engine = Loaded())
            engine->paint(painter, rect, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QIconEngine* engine = Loaded();
        return engine ? engine->actualSize(size, mode, state) : QSize();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QIconEngine* engine = Loaded();
        return engine ? engine->pixmap(size, mode, state) : QPixmap();
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        QIconEngine* engine = Loaded();
        return engine ? engine->scaledPixmap(size, mode, state, scale) : QPixmap();
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        if (QIconEngine* engine = Loaded())
            engine->addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode,
                 QIcon::State state) override
    {
        if (QIconEngine* engine = Loaded())
            engine->addFile(fileName, size, mode, state);
    }
    QString key() const override
    {
        const QIconEngine* engine = Loaded();
        return engine ? engine->key() : QIconEngine::key();
    }
    QIconEngine* clone() const override
    {
        auto* copy = new CBundledIconEngine(m_path);
        if (m_engine)
            copy->m_engine.reset(m_engine->clone());
        copy->m_bLoaded = m_bLoaded;
        return copy;
    }
    bool read(QDataStream& in) override
    {
        QIconEngine* engine = Loaded();
        return engine && engine->read(in);
    }
    bool write(QDataStream& out) const override
    {
        const QIconEngine* engine = Loaded();
        return engine && engine->write(out);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QIconEngine* engine = Loaded();
        return engine ? engine->availableSizes(mode, state) : QList<QSize>();
    }
    QString iconName() override
    {
        QIconEngine* engine = Loaded();
        return engine ? engine->iconName() : QString();
    }
    bool isNull() override
    {
        // Asked of every icon as its command is added: a bundled file that
        // Qt can draw is taken to be a picture without reading it (each one
        // is checked to draw).
        if (!m_bLoaded)
            return !SvgIconEnginePlugin() || !QFile::exists(m_path);
        return !m_engine || m_engine->isNull();
    }
    void virtual_hook(int id, void* data) override
    {
        if (QIconEngine* engine = Loaded())
            engine->virtual_hook(id, data);
        else
            QIconEngine::virtual_hook(id, data);
    }

private:
    QIconEngine* Loaded() const
    {
        if (!m_bLoaded)
        {
            m_bLoaded = true;
            if (QIconEnginePlugin* plugin = SvgIconEnginePlugin())
                m_engine.reset(plugin->create(m_path));
        }
        return m_engine.get();
    }

    QString m_path;
    // Made on the first question, also a const one.
    mutable std::unique_ptr<QIconEngine> m_engine;
    mutable bool m_bLoaded = false;
};
} // namespace

QString CommandIconName(UINT nID)
{
    const auto it = IconNames().find(nID);
    return it != IconNames().end() ? QString::fromLatin1(it->second) : QString();
}

QIcon CommandIcon(UINT nID)
{
    // One icon per command for the life of the program: menus and toolbars
    // ask again on every idle update, and a new icon would parse its SVG
    // and draw its pixmaps again, where a kept one reuses those it drew.
    static std::map<UINT, QIcon> icons;
    const auto found = icons.find(nID);
    if (found != icons.end())
        return found->second;
    const QString name = CommandIconName(nID);
    if (name.isEmpty())
        return QIcon();
    // The desktop's theme only says where its picture is; the bundled one is
    // read when it is first drawn.
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull() || icon.availableSizes().isEmpty())
        icon = QIcon(new CBundledIconEngine(QStringLiteral(":/icons/%1.svg").arg(name)));
    icons.emplace(nID, icon);
    return icon;
}
