/*
 * Builds a modal dialog out of Qt widgets from a TASKDIALOGCONFIG and reports which button ended
 * it. TaskDialogIndirect constructs the window, sends TDN_CREATED, runs it through ui::RunModal
 * and reads the results before the window is destroyed. The constructor lays out the parts and
 * enters each button with its id in m_buttons, which later lookups by id search. Button clicks,
 * Escape and the title bar's close button meet in ClickButton, where the callback can refuse.
 * m_nClickedButton stays 0 until an id is taken, which is how closeEvent and TaskDialogIndirect
 * tell an undecided dialog from a decided one.
 */
#include "platform/ui/TaskDialog.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCommandLinkButton>
#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// One row ties a common button's flag to its result id and caption. Both lookups and the button
// row read the same table, so they cannot disagree.
struct CommonButton
{
    int flag;
    int id;
    const char* text;
};

// The result id of the Close button; message boxes have none.
constexpr int kIdClose = 8;

// In the order the buttons stand in the dialog.
constexpr CommonButton kCommonButtons[] = {
    {TDCBF_OK_BUTTON, IDOK, "OK"},
    {TDCBF_YES_BUTTON, IDYES, "&Yes"},
    {TDCBF_NO_BUTTON, IDNO, "&No"},
    {TDCBF_RETRY_BUTTON, IDRETRY, "&Retry"},
    {TDCBF_CANCEL_BUTTON, IDCANCEL, "Cancel"},
    {TDCBF_CLOSE_BUTTON, kIdClose, "&Close"},
};
// Milliseconds between TDN_TIMER notifications. The time reported is read from the clock, not
// counted in ticks, so late ticks do not add up to an error.
constexpr int kTimerInterval = 200;
constexpr int kIconSize = 32;
constexpr int kFooterIconSize = 16;

// An id outside the four cases, 0 included, gives a null icon, which ShowIcon takes as the request
// to hide the label.
QIcon PredefinedIcon(std::uintptr_t icon)
{
    QStyle* style = QApplication::style();
    switch (icon)
    {
    case TD_WARNING_ICON:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case TD_ERROR_ICON:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case TD_INFORMATION_ICON:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case TD_SHIELD_ICON:
        return style->standardIcon(QStyle::SP_VistaShield);
    default:
        return {};
    }
}

void ShowIcon(QLabel* label, const QIcon& icon, int size)
{
    if (icon.isNull())
    {
        // Hiding the label, rather than only clearing it, lets the layout give its space to the
        // text beside it.
        label->clear();
        label->hide();
        return;
    }
    label->setPixmap(icon.pixmap(size, size));
    label->show();
}

// Picks the expander's caption in three steps: the text for the current state, else the text for
// the other state, else a built-in one. With only pszCollapsedControlText set to "More", the
// button reads "More" in both states.
QString ExpandedLabel(const TASKDIALOGCONFIG& config, bool expanded)
{
    const QString& first =
        expanded ? config.pszExpandedControlText : config.pszCollapsedControlText;
    const QString& second =
        expanded ? config.pszCollapsedControlText : config.pszExpandedControlText;
    if (!first.isEmpty())
        return first;
    if (!second.isEmpty())
        return second;
    return expanded ? QStringLiteral("Hide details") : QStringLiteral("See details");
}
} // namespace

int TaskDialogCommonButtonId(int flag)
{
    for (const CommonButton& button : kCommonButtons)
    {
        if (button.flag == flag)
            return button.id;
    }
    return 0;
}

int TaskDialogCommonButtonFlag(int id)
{
    for (const CommonButton& button : kCommonButtons)
    {
        if (button.id == id)
            return button.flag;
    }
    return 0;
}

// Walks the anchors from left to right: the text before each one is escaped, the anchor is rebuilt
// from its target and caption, and the rest follows after the loop. Thus "a < b" becomes "a &lt;
// b", and a tag other than a matching anchor shows as typed.
QString TaskDialogTextToHtml(const QString& text)
{
    // The caption is matched non-greedily, so two links in one text stay two links instead of
    // merging up to the last closing tag. The target may stand in double quotes (group 1) or
    // single quotes (group 2).
    static const QRegularExpression anchor(
        QStringLiteral(R"re(<a\s+href\s*=\s*(?:"([^"]*)"|'([^']*)')\s*>(.*?)</a>)re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    auto plain = [](const QString& part)
    {
        QString html = part.toHtmlEscaped();
        // The pair goes first; replacing the lone line feed first would leave the carriage return
        // behind in the text.
        html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        return html;
    };
    QString html;
    qsizetype position = 0;
    QRegularExpressionMatchIterator it = anchor.globalMatch(text);
    while (it.hasNext())
    {
        const QRegularExpressionMatch match = it.next();
        html += plain(text.mid(position, match.capturedStart() - position));
        // A group that took no part in the match is null, while an empty target in double quotes
        // is only empty, so isNull tells which quoting was used.
        const QString target = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
        // Both values go into one arg call, so a "%2" inside the target is not taken for the
        // caption's place.
        html += QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(target.toHtmlEscaped(), plain(match.captured(3)));
        position = match.capturedEnd();
    }
    html += plain(text.mid(position));
    return html;
}

// Converts horizontal dialog units, four of which make one base unit, rounding to the nearest
// pixel. If the 52 letters measure 364 pixels, 364 / 26 is 14 and (14 + 1) / 2 gives a base unit
// of 7; 200 units are then (200 * 7 + 2) / 4 = 350 pixels.
int TaskDialogUnitsToPixels(unsigned dialogUnits, const QFont& font)
{
    // The dialog's horizontal base unit: the average width of the Latin letters.
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int baseUnit = (letters / 26 + 1) / 2;
    // The product is formed in 64 bits so that a large width does not overflow before the
    // division.
    return static_cast<int>((static_cast<long long>(dialogUnits) * baseUnit + 2) / 4);
}

// Works on its own copy of the configuration, which SetElementText and UpdateIcon keep up to date.
// The order matters: the main area creates the expander and the details label that the button row
// and footer place, and ConnectButtons needs m_buttons complete.
CTaskDialogWnd::CTaskDialogWnd(const TASKDIALOGCONFIG& config, QWidget* parent)
    : QDialog(parent), m_config(config)
{
    setWindowTitle(config.pszWindowTitle.isEmpty() ? QApplication::applicationDisplayName()
                                                   : config.pszWindowTitle);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The link flags count only when there are custom buttons; common buttons are push buttons in
    // either case.
    const bool useLinks =
        (config.dwFlags & (TDF_USE_COMMAND_LINKS | TDF_USE_COMMAND_LINKS_NO_ICON)) &&
        !config.buttons.empty();
    outer->addWidget(BuildMainArea(useLinks), 1);
    QFrame* rule = BuildButtonsAndFooter(outer, useLinks);
    ConnectButtons();

    SetLabelText(m_mainInstruction, config.pszMainInstruction);
    SetLabelText(m_footer, config.pszFooter);
    rule->setVisible(!config.pszFooter.isEmpty());
    UpdateIcon(TDIE_ICON_MAIN, config.pszMainIcon);
    UpdateIcon(TDIE_ICON_FOOTER, config.pszFooterIcon);
    // Comes after all parts exist and settles whether the details show; without an expander the
    // flag has no effect.
    SetExpanded(config.dwFlags & TDF_EXPANDED_BY_DEFAULT);

    if (config.cxWidth > 0)
        setFixedWidth(TaskDialogUnitsToPixels(config.cxWidth, font()));

    if (config.dwFlags & TDF_CALLBACK_TIMER)
        StartCallbackTimer();

    // Sent last, so a callback that changes texts, icons or buttons at once finds every widget in
    // place.
    Notify(TDN_DIALOG_CONSTRUCTED);
}

// Also creates the expander and the details label, though BuildButtonsAndFooter places the
// expander and, with TDF_EXPAND_FOOTER_AREA, the details too. Command links enter m_buttons here,
// ahead of the common buttons.
QWidget* CTaskDialogWnd::BuildMainArea(bool useLinks)
{
    const TASKDIALOGCONFIG& config = m_config;
    // The main area: icon beside the instruction, content, links and details.
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("TaskDialogMain"));
    main->setBackgroundRole(QPalette::Base);
    main->setAutoFillBackground(true);
    auto* mainRow = new QHBoxLayout(main);
    mainRow->setContentsMargins(10, 10, 10, 10);
    m_mainIcon = new QLabel(main);
    m_mainIcon->setAlignment(Qt::AlignTop);
    mainRow->addWidget(m_mainIcon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    mainRow->addLayout(texts, 1);

    m_mainInstruction = new QLabel(main);
    m_mainInstruction->setObjectName(QStringLiteral("MainInstruction"));
    // The instruction stays plain text even with TDF_ENABLE_HYPERLINKS; it does not go through
    // MakeTextLabel.
    m_mainInstruction->setTextFormat(Qt::PlainText);
    m_mainInstruction->setWordWrap(true);
    QFont big = m_mainInstruction->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    big.setBold(true);
    m_mainInstruction->setFont(big);
    texts->addWidget(m_mainInstruction);

    m_content = MakeTextLabel(config.pszContent);
    m_content->setObjectName(QStringLiteral("Content"));
    texts->addWidget(m_content);

    for (const TASKDIALOG_BUTTON& custom : config.buttons)
    {
        if (!useLinks)
            break;
        // The first line end parts the caption from the note: "Save\nKeeps a copy" gives the
        // caption "Save" and the note "Keeps a copy". Without a line end the whole text is the
        // caption, and further line ends stay in the note.
        const qsizetype lineEnd = custom.pszButtonText.indexOf(QLatin1Char('\n'));
        auto* link = new QCommandLinkButton(main);
        link->setText(lineEnd < 0 ? custom.pszButtonText : custom.pszButtonText.left(lineEnd));
        if (lineEnd >= 0)
            link->setDescription(custom.pszButtonText.mid(lineEnd + 1));
        if (config.dwFlags & TDF_USE_COMMAND_LINKS_NO_ICON)
            link->setIcon(QIcon());
        texts->addWidget(link);
        m_buttons.emplace_back(custom.nButtonID, link);
    }

    m_expandedInformation = MakeTextLabel(config.pszExpandedInformation);
    m_expandedInformation->setObjectName(QStringLiteral("ExpandedInformation"));
    // The expander is made only if there are details at construction. Where it is missing,
    // m_expando stays null and SetExpanded keeps the dialog collapsed.
    if (!config.pszExpandedInformation.isEmpty())
    {
        m_expando = new QToolButton(main);
        m_expando->setObjectName(QStringLiteral("Expando"));
        m_expando->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_expando->setAutoRaise(true);
        connect(m_expando, &QToolButton::clicked, this,
                [this]
                {
                    // The state changes before the notification, so a callback that asks
                    // IsExpanded gets the same answer as wParam.
                    SetExpanded(!m_bExpanded);
                    Notify(TDN_EXPANDO_BUTTON_CLICKED, m_bExpanded ? 1 : 0);
                });
    }
    if (!(config.dwFlags & TDF_EXPAND_FOOTER_AREA))
        texts->addWidget(m_expandedInformation);
    texts->addStretch(1);
    return main;
}

QFrame* CTaskDialogWnd::BuildButtonsAndFooter(QVBoxLayout* outer, bool useLinks)
{
    const TASKDIALOGCONFIG& config = m_config;
    // The button row: expander and check box on the left, buttons on the right.
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(10, 8, 10, 8);
    auto* buttonRow = new QHBoxLayout;
    if (m_expando)
        buttonRow->addWidget(m_expando);
    auto* leftColumn = new QVBoxLayout;
    buttonRow->addLayout(leftColumn);
    buttonRow->addStretch(1);
    // With command links the custom buttons are already in m_buttons, and adding them here would
    // show them twice.
    if (!useLinks)
    {
        for (const TASKDIALOG_BUTTON& custom : config.buttons)
        {
            auto* push = new QPushButton(custom.pszButtonText, this);
            buttonRow->addWidget(push);
            m_buttons.emplace_back(custom.nButtonID, push);
        }
    }
    int common = config.dwCommonButtons;
    if (common == 0 && config.buttons.empty())
        common = TDCBF_OK_BUTTON; // a dialog always offers a way out
    // The table decides the order, not the flag values: Cancel (0x0008) and Retry (0x0010)
    // together stand as Retry, then Cancel.
    for (const CommonButton& def : kCommonButtons)
    {
        if (!(common & def.flag))
            continue;
        auto* push = new QPushButton(QString::fromLatin1(def.text), this);
        buttonRow->addWidget(push);
        m_buttons.emplace_back(def.id, push);
    }
    bottom->addLayout(buttonRow);

    m_verification = new QCheckBox(config.pszVerificationText, this);
    m_verification->setChecked(config.dwFlags & TDF_VERIFICATION_FLAG_CHECKED);
    m_verification->setVisible(!config.pszVerificationText.isEmpty());
    // The clicked signal comes from the user's clicks and not from setChecked, so
    // ClickVerification must send the notification itself, and neither way sends it twice.
    connect(m_verification, &QCheckBox::clicked, this,
            [this](bool checked) { Notify(TDN_VERIFICATION_CLICKED, checked ? 1 : 0); });
    leftColumn->addWidget(m_verification);

    // The footer below a rule, with the details when they belong there.
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    auto* footerRow = new QHBoxLayout;
    m_footerIcon = new QLabel(this);
    footerRow->addWidget(m_footerIcon, 0, Qt::AlignTop);
    m_footer = MakeTextLabel(config.pszFooter);
    m_footer->setObjectName(QStringLiteral("Footer"));
    footerRow->addWidget(m_footer, 1);
    bottom->addWidget(rule);
    bottom->addLayout(footerRow);
    if (config.dwFlags & TDF_EXPAND_FOOTER_AREA)
        bottom->addWidget(m_expandedInformation);
    outer->addLayout(bottom);

    return rule;
}

// Needs m_buttons filled by both build steps. It routes each click to ClickButton and chooses the
// default button.
void CTaskDialogWnd::ConnectButtons()
{
    const TASKDIALOGCONFIG& config = m_config;
    for (const auto& [id, button] : m_buttons)
    {
        // An auto-default button becomes the default when it gets the focus; with that off, Enter
        // stays with the button chosen below. Command links are QPushButtons as well, so the cast
        // covers them.
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(false);
        // A plain copy for the lambda, since C++17 does not allow a structured binding to be
        // captured by name.
        const int buttonId = id;
        connect(button, &QAbstractButton::clicked, this,
                [this, buttonId] { ClickButton(buttonId); });
    }
    // An id that no button has, such as the usual 0, falls back to the first entry: a custom
    // button if there is one, else the first common button.
    QAbstractButton* preferred = GetButton(config.nDefaultButton);
    if (!preferred && !m_buttons.empty())
        preferred = m_buttons.front().second;
    if (auto* push = qobject_cast<QPushButton*>(preferred))
        push->setDefault(true);
    if (preferred)
        preferred->setFocus();
}

void CTaskDialogWnd::StartCallbackTimer()
{
    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerInterval);
    connect(m_timer, &QTimer::timeout, this,
            [this]
            {
                // Taken before the callback runs, so the time the callback spends counts towards
                // the next report. If it answers other than TASKDIALOG_S_OK at 400 ms, the
                // following tick reports about 200 instead of 600.
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                if (Notify(TDN_TIMER, static_cast<int>(now - m_timerStart)) != TASKDIALOG_S_OK)
                    m_timerStart = now;
            });
    m_timerStart = QDateTime::currentMSecsSinceEpoch();
    m_timer->start();
}

CTaskDialogWnd::~CTaskDialogWnd()
{
    // Sent from the destructor's body, where m_config and the child widgets still exist; Qt
    // deletes the children only afterwards, in the base class.
    Notify(TDN_DESTROYED);
}

QLabel* CTaskDialogWnd::MakeTextLabel(const QString& text)
{
    auto* label = new QLabel(this);
    label->setWordWrap(true);
    if (m_config.dwFlags & TDF_ENABLE_HYPERLINKS)
    {
        label->setTextFormat(Qt::RichText);
        // Links are not opened here; the target goes to the callback, which decides what to do
        // with it.
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(label, &QLabel::linkActivated, this,
                [this](const QString& href) { Notify(TDN_HYPERLINK_CLICKED, 0, href); });
    }
    else
    {
        // Set explicitly because a QLabel by default guesses the format, and text that looks like
        // markup would be rendered instead of shown as typed.
        label->setTextFormat(Qt::PlainText);
    }
    // Must follow the choice of format, which SetLabelText reads to decide whether to convert the
    // text.
    SetLabelText(label, text);
    return label;
}

void CTaskDialogWnd::SetLabelText(QLabel* label, const QString& text)
{
    if (label->textFormat() == Qt::RichText)
        label->setText(TaskDialogTextToHtml(text));
    else
        label->setText(text);
    // An empty text hides its label. The details must also be expanded, so changing their text
    // while collapsed does not reveal them. While MakeTextLabel is still creating that label, the
    // member is null and this test does not apply; SetExpanded corrects it later.
    label->setVisible(!text.isEmpty() && (label != m_expandedInformation || m_bExpanded));
}

void CTaskDialogWnd::SetExpanded(bool expanded)
{
    m_bExpanded = expanded && m_expando;
    if (m_expando)
    {
        m_expando->setArrowType(m_bExpanded ? Qt::UpArrow : Qt::DownArrow);
        m_expando->setText(ExpandedLabel(m_config, m_bExpanded));
    }
    m_expandedInformation->setVisible(m_bExpanded && !m_config.pszExpandedInformation.isEmpty());
    // Before the dialog is shown there is nothing to refit; the first show sizes it.
    if (isVisible())
        adjustSize();
}

bool CTaskDialogWnd::IsCancellable() const
{
    return (m_config.dwFlags & TDF_ALLOW_DIALOG_CANCELLATION) || GetButton(IDCANCEL);
}

int CTaskDialogWnd::Notify(unsigned code, int wParam, const QString& href)
{
    if (!m_config.pfCallback)
        return TASKDIALOG_S_OK;
    TASKDIALOGNOTIFY notification;
    notification.code = code;
    notification.wParam = wParam;
    notification.href = href;
    return m_config.pfCallback(this, notification);
}

// The one way by which a live dialog ends: the id must pass CanClose, then the callback must
// answer TASKDIALOG_S_OK. A refusal at either step leaves the dialog open and m_nClickedButton
// unchanged.
void CTaskDialogWnd::ClickButton(int id)
{
    if (!CanClose(id))
        return;
    if (Notify(TDN_BUTTON_CLICKED, id) != TASKDIALOG_S_OK)
        return;
    // Recorded before done, because closeEvent refuses to close a visible dialog as long as this
    // is 0.
    m_nClickedButton = id;
    done(id);
}

// Does not test the id, so the caller has to ask CanClose first. It does not call done either, as
// the modal run is over by then.
void CTaskDialogWnd::TakeAnswer(int id)
{
    Notify(TDN_BUTTON_CLICKED, id);
    m_nClickedButton = id;
}

// An existing button decides by its enabled state alone: a disabled Cancel button blocks Escape
// even with TDF_ALLOW_DIALOG_CANCELLATION. Only without such a button does that flag let IDCANCEL
// through.
bool CTaskDialogWnd::CanClose(int id) const
{
    if (const QAbstractButton* button = GetButton(id))
        return button->isEnabled();
    return id == IDCANCEL && IsCancellable();
}

void CTaskDialogWnd::EnableButton(int id, bool enable)
{
    if (QAbstractButton* button = GetButton(id))
        button->setEnabled(enable);
}

void CTaskDialogWnd::SetElementText(int element, const QString& text)
{
    switch (element)
    {
    case TDE_CONTENT:
        m_config.pszContent = text;
        SetLabelText(m_content, text);
        break;
    case TDE_EXPANDED_INFORMATION:
        // The stored text must change along with the label, since SetExpanded looks at it to
        // decide whether there is anything to show.
        m_config.pszExpandedInformation = text;
        SetLabelText(m_expandedInformation, text);
        break;
    case TDE_FOOTER:
        m_config.pszFooter = text;
        SetLabelText(m_footer, text);
        break;
    case TDE_MAIN_INSTRUCTION:
        m_config.pszMainInstruction = text;
        SetLabelText(m_mainInstruction, text);
        break;
    default:
        return;
    }
    if (isVisible())
        adjustSize();
}

// Does nothing in a dialog without a verification text. The focus moves even if the state is
// already right, but the callback hears only of a real change.
void CTaskDialogWnd::ClickVerification(bool checked, bool setFocus)
{
    if (m_config.pszVerificationText.isEmpty())
        return;
    if (setFocus)
        m_verification->setFocus();
    if (m_verification->isChecked() == checked)
        return;
    m_verification->setChecked(checked);
    Notify(TDN_VERIFICATION_CLICKED, checked ? 1 : 0);
}

// With a TDF_USE_HICON flag set, the configuration's own icon is shown whatever id is passed; the
// id is merely stored.
void CTaskDialogWnd::UpdateIcon(int element, std::uintptr_t icon)
{
    if (element == TDIE_ICON_MAIN)
    {
        m_config.pszMainIcon = icon;
        ShowIcon(m_mainIcon,
                 (m_config.dwFlags & TDF_USE_HICON_MAIN) ? m_config.hMainIcon
                                                         : PredefinedIcon(icon),
                 kIconSize);
    }
    else if (element == TDIE_ICON_FOOTER)
    {
        m_config.pszFooterIcon = icon;
        ShowIcon(m_footerIcon,
                 (m_config.dwFlags & TDF_USE_HICON_FOOTER) ? m_config.hFooterIcon
                                                           : PredefinedIcon(icon),
                 kFooterIconSize);
    }
}

// The first match wins, and custom buttons come before common ones, so a custom button with the id
// IDOK hides the common OK button from lookups.
QAbstractButton* CTaskDialogWnd::GetButton(int id) const
{
    for (const auto& [buttonId, button] : m_buttons)
    {
        if (buttonId == id)
            return button;
    }
    return nullptr;
}

bool CTaskDialogWnd::IsVerificationChecked() const
{
    // Without a text the box is hidden but may still be ticked by TDF_VERIFICATION_FLAG_CHECKED;
    // the answer is then false.
    return !m_config.pszVerificationText.isEmpty() && m_verification->isChecked();
}

bool CTaskDialogWnd::IsExpanded() const
{
    return m_bExpanded;
}

// Replaces QDialog's own reject, which would end the dialog without asking the callback and
// without recording an id.
void CTaskDialogWnd::reject()
{
    // Escape cancels only a dialog that offers cancelling.
    if (IsCancellable())
        ClickButton(IDCANCEL);
}

void CTaskDialogWnd::closeEvent(QCloseEvent* event)
{
    // The title bar's close button acts as Cancel; a dialog without one stays.
    if (m_nClickedButton != 0 || !isVisible())
    {
        event->accept();
        return;
    }
    // The event itself is refused either way; if the cancel is accepted, ClickButton has closed
    // the dialog through done.
    event->ignore();
    reject();
}

void CTaskDialogWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1)
    {
        Notify(TDN_HELP);
        return;
    }
    // QDialog turns Escape into reject and Enter into a click on the default button.
    QDialog::keyPressEvent(event);
}

// The results are cleared first, so each early return leaves the ids at 0; the verification result
// is written only on success. The window lives on the stack, so TDN_DESTROYED reaches the callback
// on the way out, also when a scripted answer is turned down.
bool TaskDialogIndirect(const TASKDIALOGCONFIG& config, int* pnButton, int* pnRadioButton,
                        bool* pfVerificationFlagChecked)
{
    if (pnButton)
        *pnButton = 0;
    if (pnRadioButton)
        *pnRadioButton = 0;
    // A plain QCoreApplication or none at all yields null here, and widgets cannot be created
    // without a QApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;

    QWidget* parent = config.hwndParent ? config.hwndParent : QApplication::activeWindow();
    CTaskDialogWnd dialog(config, parent);
    dialog.Notify(TDN_CREATED);

    ui::ModalRequest request;
    request.kind = QStringLiteral("TaskDialog");
    request.text =
        config.pszMainInstruction.isEmpty() ? config.pszContent : config.pszMainInstruction;
    request.caption = dialog.windowTitle();
    request.dialog = &dialog;
    const int answer = ui::RunModal(request,
                                    [&dialog]
                                    {
                                        dialog.exec();
                                        return dialog.GetClickedButton();
                                    });
    // After a click the id is already recorded and the callback has heard of it, so the answer
    // from RunModal is used only when this is still 0.
    if (dialog.GetClickedButton() == 0)
    {
        // A scripted answer: it must name a button the user could click.
        if (!dialog.CanClose(answer))
            return false;
        dialog.TakeAnswer(answer);
    }
    if (pnButton)
        *pnButton = dialog.GetClickedButton();
    // Read after TakeAnswer, so a change the callback makes to the box during that notification is
    // still reported.
    if (pfVerificationFlagChecked)
        *pfVerificationFlagChecked = dialog.IsVerificationChecked();
    return true;
}
