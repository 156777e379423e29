/*
 * Gives the information pages their common behaviour: controls made late, failures held back until
 * the page can be seen, and helpers for read-only rows. The constructor and destructor count live
 * pages and tie the two icons to that count. Showing a page goes through CreateWindowNow, which
 * runs the derived class's OnInitDialog once, and then reports a failure that ReportFailure
 * stored.
 */
#include "drvinfo/ODBCInfoPage.h"

#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <memory>
#include <utility>

namespace
{

struct PageImages
{
    QIcon blank;
    QIcon check;
};

int g_livePages = 0;
std::unique_ptr<PageImages> g_images;

std::unique_ptr<PageImages> MakeImages()
{
    auto images = std::make_unique<PageImages>();
    QPixmap blank(16, 13);
    blank.fill(Qt::transparent);
    images->blank = QIcon(blank);
    QPixmap check(16, 13);
    check.fill(Qt::transparent);
    QPainter painter(&check);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawPolyline(QPolygon({QPoint(3, 6), QPoint(6, 10), QPoint(13, 2)}));
    painter.end();
    images->check = QIcon(check);
    return images;
}

} // namespace

CODBCInfoPage::CODBCInfoPage(DriverInfoSource* pDatabase, const QString& caption)
    : m_pDatabase(pDatabase), m_strCaption(caption)
{
    if (!g_images)
        g_images = MakeImages();
    ++g_livePages;
}

CODBCInfoPage::~CODBCInfoPage()
{
    // With two pages alive, the first to go leaves the count at 1 and the icons in place; the
    // second drops them.
    if (--g_livePages == 0)
        g_images.reset();
}

QIcon CODBCInfoPage::PageImage(int index)
{
    if (!g_images)
        return {};
    return index == 1 ? g_images->check : g_images->blank;
}

int CODBCInfoPage::LivePageCount()
{
    return g_livePages;
}

void CODBCInfoPage::CreateWindowNow()
{
    if (m_bWindowCreated)
        return;
    // Set before OnInitDialog, so a nested call returns at once and HasWindow already answers
    // true.
    m_bWindowCreated = true;
    OnInitDialog();
}

void CODBCInfoPage::showEvent(QShowEvent* event)
{
    CreateWindowNow();
    QWidget::showEvent(event);
    if (!m_strPendingFailure.isEmpty())
    {
        // Emptied before the box opens, so showing the page again meanwhile cannot repeat the
        // message.
        const QString message = std::exchange(m_strPendingFailure, QString());
        MessageBox(this, message, QStringLiteral("ODBC Driver Information"), MB_OK | MB_ICONERROR);
    }
}

void CODBCInfoPage::ReportFailure(const QString& message)
{
    if (isVisible())
        MessageBox(this, message, QStringLiteral("ODBC Driver Information"), MB_OK | MB_ICONERROR);
    else
        m_strPendingFailure = message;
}

QLabel* CODBCInfoPage::AddValue(QFormLayout* form, const QString& label)
{
    auto* value = new QLabel(form->parentWidget());
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Plain text keeps a value that holds markup characters from being rendered as rich text.
    value->setTextFormat(Qt::PlainText);
    form->addRow(label, value);
    return value;
}

QCheckBox* CODBCInfoPage::AddFlag(QWidget* parent, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    // Mouse and keyboard are both shut out, yet the box stays enabled and is not greyed.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

void CODBCInfoPage::SetFlag(QCheckBox* box, bool set)
{
    box->setChecked(set);
}
