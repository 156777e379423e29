// The floor of the start-up benchmark: a Qt program of nothing but Qt
// widgets that shows at start what the program shows at start with a
// prepared home, and nothing else: the main window with its menu bar (three
// menus, text only), status bar (a message and four panes) and window area
// with the product's mark in its background, and over it a modal dialog with
// the same tabs, group boxes, fields and buttons as the connection dialog's
// Connection page. No settings, no ODBC, no libraries of the program's own,
// no hidden windows. Whatever this costs beyond the bare main window, any
// program that shows these windows pays.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
class MarkedArea : public QMdiArea
{
public:
    MarkedArea()
    {
        setBackground(QColor(128, 128, 128));
        QFont font(QStringLiteral("Sans Serif"));
        font.setPixelSize(24);
        font.setBold(true);
        const QString mark = QStringLiteral("Orvane");
        m_mark = QPixmap(QFontMetrics(font).horizontalAdvance(mark) + 18, 36);
        m_mark.fill(Qt::transparent);
        QPainter painter(&m_mark);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font);
        painter.setPen(QColor(160, 160, 160));
        painter.drawText(m_mark.rect(), Qt::AlignCenter, mark);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QMdiArea::paintEvent(event);
        QPainter painter(viewport());
        const QRect area = viewport()->rect();
        painter.drawPixmap(area.right() - 14 - m_mark.width() + 1,
                           area.bottom() - 14 - m_mark.height() + 1, m_mark);
    }

private:
    QPixmap m_mark;
};

void AddMenu(QMenuBar* bar, const QString& title, int items)
{
    QMenu* menu = bar->addMenu(title);
    for (int i = 0; i < items; ++i)
    {
        if (i % 4 == 3)
            menu->addSeparator();
        menu->addAction(QStringLiteral("Command %1").arg(i + 1));
    }
}

QWidget* ConnectionPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Specify the following to connect to ODBC data:")));

    auto* source = new QGroupBox(QStringLiteral("1. Specify the source of data:"));
    auto* sourceLayout = new QVBoxLayout(source);
    sourceLayout->addWidget(new QRadioButton(QStringLiteral("Use &data source name")));
    auto* dsnRow = new QHBoxLayout;
    auto* dsn = new QComboBox;
    dsn->setEditable(true);
    dsnRow->addWidget(dsn, 1);
    dsnRow->addWidget(new QPushButton(QStringLiteral("&Refresh")));
    sourceLayout->addLayout(dsnRow);
    sourceLayout->addWidget(new QRadioButton(QStringLiteral("Use c&onnection string")));
    auto* fields = new QFormLayout;
    auto* driver = new QComboBox;
    driver->setEditable(true);
    driver->addItems({QStringLiteral("MariaDB Unicode"), QStringLiteral("PostgreSQL Unicode"),
                      QStringLiteral("SQLite3"), QStringLiteral("MySQL ODBC 8.0 Unicode Driver"),
                      QStringLiteral("PostgreSQL ANSI")});
    fields->addRow(QStringLiteral("Dri&ver:"), driver);
    for (const char* label : {"&Server:", "Por&t:", "D&atabase:", "Connect s&tring:"})
        fields->addRow(QString::fromLatin1(label), new QLineEdit);
    sourceLayout->addLayout(fields);
    layout->addWidget(source);

    auto* logOn = new QGroupBox(QStringLiteral("2. Enter information to log on to the server:"));
    auto* logOnLayout = new QFormLayout(logOn);
    logOnLayout->addRow(QStringLiteral("User &name:"), new QLineEdit);
    logOnLayout->addRow(QStringLiteral("&Password:"), new QLineEdit);
    logOnLayout->addRow(new QCheckBox(QStringLiteral("&Blank password")),
                        new QCheckBox(QStringLiteral("Allow &saving password")));
    layout->addWidget(logOn);

    auto* catalog = new QGroupBox(QStringLiteral("3. Enter the &initial catalog to use:"));
    auto* catalogLayout = new QVBoxLayout(catalog);
    auto* catalogs = new QComboBox;
    catalogs->setEditable(true);
    catalogLayout->addWidget(catalogs);
    layout->addWidget(catalog);
    layout->addStretch();
    auto* testRow = new QHBoxLayout;
    testRow->addStretch();
    testRow->addWidget(new QPushButton(QStringLiteral("&Test Connection")));
    layout->addLayout(testRow);
    return page;
}

void RunDialog(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Data Link Properties"));
    auto* tabs = new QTabWidget;
    auto* providers = new QListWidget;
    providers->addItems({QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers")});
    tabs->addTab(providers, QStringLiteral("Provider"));
    tabs->addTab(ConnectionPage(), QStringLiteral("Connection"));
    tabs->addTab(new QWidget, QStringLiteral("All"));
    tabs->setCurrentIndex(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    dialog.resize(395, 593);
    dialog.exec();
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor main window"));
    AddMenu(window.menuBar(), QStringLiteral("&File"), 10);
    AddMenu(window.menuBar(), QStringLiteral("&Tools"), 11);
    AddMenu(window.menuBar(), QStringLiteral("&Help"), 3);
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Establishing new connection...")), 1);
    for (const char* pane : {"Connections: 0; Windows: 0", "CAP", "NUM", "SCRL"})
        window.statusBar()->addPermanentWidget(new QLabel(QString::fromLatin1(pane)));
    window.setCentralWidget(new MarkedArea);
    window.resize(600, 600);
    window.show();
    // As the program does: the dialog runs from the start itself, over the
    // shown main window.
    RunDialog(&window);
    return app.exec();
}
