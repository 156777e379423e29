#include "platform/ado/OdbcPromptDialogs.h"

#include "platform/ado/detail/DataLinkOdbc.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ADODB
{

OdbcSelectDataSourceDialog::OdbcSelectDataSourceDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Data Source"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select the data source to connect to:"), this));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("dataSources"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels(
        {QStringLiteral("Data Source Name"), QStringLiteral("Type"), QStringLiteral("Driver")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_list);

    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this, ok] { ok->setEnabled(!SelectedDataSource().isEmpty()); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);

    std::vector<detail::DataSourceEntry> sources;
    QString error;
    if (!detail::ListDataSources(sources, error))
        m_message->setText(error);
    else if (sources.empty())
        m_message->setText(QStringLiteral("No data sources are defined."));
    for (const auto& source : sources)
    {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, source.name);
        item->setText(1, source.system ? QStringLiteral("System") : QStringLiteral("User"));
        item->setText(2, source.driver);
    }
    m_message->setVisible(!m_message->text().isEmpty());
    ok->setEnabled(false);
}

bool OdbcSelectDataSourceDialog::SelectDataSource(const QString& name)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->text(0).compare(name, Qt::CaseInsensitive) == 0)
        {
            m_list->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

QString OdbcSelectDataSourceDialog::SelectedDataSource() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text(0);
}

OdbcLoginDialog::OdbcLoginDialog(const QString& dsnOrDriver, const QString& user, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Login"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* source = new QLabel(dsnOrDriver, this);
    source->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("Data source:"), source);
    m_user = new QLineEdit(user, this);
    m_user->setObjectName(QStringLiteral("user"));
    form->addRow(QStringLiteral("&Login ID:"), m_user);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Password:"), m_password);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    (user.isEmpty() ? m_user : m_password)->setFocus();
}

} // namespace ADODB
