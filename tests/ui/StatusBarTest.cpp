#include "platform/ui/StatusBar.h"

#include "platform/ui/CmdTarget.h"
#include "platform/ui/CmdUI.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>

#include <memory>
#include <stdexcept>

namespace
{
constexpr int kCountsPane = 108;
const int kMainIndicators[] = {ID_SEPARATOR, kCountsPane, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                               ID_INDICATOR_SCRL};

QLabel* PaneLabel(const CStatusBar& bar, int index)
{
    return bar.GetControl()->findChild<QLabel*>(QStringLiteral("StatusPane%1").arg(index));
}

// A frame's update handlers for the counts pane and the Caps Lock indicator.
class CountsTarget : public CCmdTarget
{
public:
    CountsTarget()
    {
        ON_UPDATE_COMMAND_UI(kCountsPane, [this](CCmdUI* pCmdUI) { pCmdUI->SetText(m_text); });
        ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS,
                             [this](CCmdUI* pCmdUI) { pCmdUI->Enable(m_bCapsOn); });
    }
    QString m_text;
    BOOL m_bCapsOn = TRUE;
};

class StatusBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<QMainWindow>();
        m_frame->resize(900, 300);
        m_bar = std::make_unique<CStatusBar>();
        ASSERT_TRUE(m_bar->Create(m_frame.get()));
        ASSERT_TRUE(m_bar->SetIndicators(kMainIndicators, 5));
    }
    void TearDown() override
    {
        m_bar.reset();
        m_frame.reset();
    }

    std::unique_ptr<QMainWindow> m_frame;
    std::unique_ptr<CStatusBar> m_bar;
};
} // namespace

TEST_F(StatusBarTest, IndicatorsMakeOnePanePerIdWithTheirTexts)
{
    EXPECT_EQ(m_frame->statusBar(), m_bar->GetControl());
    ASSERT_EQ(m_bar->GetCount(), 5);
    const struct
    {
        int index;
        int id;
        const char* text;
    } cases[] = {{0, ID_SEPARATOR, ""},
                 {1, kCountsPane, ""},
                 {2, ID_INDICATOR_CAPS, "CAP"},
                 {3, ID_INDICATOR_NUM, "NUM"},
                 {4, ID_INDICATOR_SCRL, "SCRL"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(m_bar->GetItemID(c.index), c.id);
        EXPECT_EQ(m_bar->GetPaneText(c.index), QString::fromLatin1(c.text));
        EXPECT_EQ(PaneLabel(*m_bar, c.index)->text(), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(m_bar->CommandToIndex(ID_INDICATOR_NUM), 3);
    EXPECT_EQ(m_bar->CommandToIndex(kCountsPane), 1);
    EXPECT_EQ(m_bar->CommandToIndex(ID_INDICATOR_OVR), -1);
    // The first separator is the stretchy message pane.
    EXPECT_EQ(m_bar->GetPaneStyle(0), SBPS_STRETCH | SBPS_NOBORDERS);
    EXPECT_EQ(m_bar->GetPaneStyle(2), SBPS_NORMAL);
}

TEST_F(StatusBarTest, PaneInfoIsKeptAndSizesThePane)
{
    m_bar->SetPaneInfo(1, kCountsPane, SBPS_NORMAL, 150);
    int id = 0;
    unsigned style = 1;
    int width = 0;
    m_bar->GetPaneInfo(1, id, style, width);
    EXPECT_EQ(id, kCountsPane);
    EXPECT_EQ(style, SBPS_NORMAL);
    EXPECT_EQ(width, 150);
    const int narrow = PaneLabel(*m_bar, 1)->width();
    m_bar->SetPaneInfo(1, kCountsPane, SBPS_NORMAL, 250);
    EXPECT_EQ(PaneLabel(*m_bar, 1)->maximumWidth() - narrow, 100);
}

TEST_F(StatusBarTest, StretchPaneTakesTheRoomLeftOver)
{
    m_frame->show();
    m_bar->SetPaneInfo(1, kCountsPane, SBPS_NORMAL, 120);
    QApplication::processEvents();
    EXPECT_GT(PaneLabel(*m_bar, 0)->width(), 400);
    EXPECT_LT(PaneLabel(*m_bar, 1)->width(), 200);

    // Moving the stretch to another pane moves the room with it.
    m_bar->SetPaneInfo(0, ID_SEPARATOR, SBPS_NOBORDERS, 50);
    m_bar->SetPaneInfo(1, kCountsPane, SBPS_STRETCH, 0);
    QApplication::processEvents();
    EXPECT_GT(PaneLabel(*m_bar, 1)->width(), 400);
    EXPECT_LT(PaneLabel(*m_bar, 0)->width(), 100);
}

TEST_F(StatusBarTest, DisabledPaneKeepsItsTextButShowsNone)
{
    ASSERT_TRUE(m_bar->SetPaneText(2, QStringLiteral("CAP")));
    m_bar->SetPaneStyle(2, SBPS_DISABLED);
    EXPECT_EQ(m_bar->GetPaneText(2), QStringLiteral("CAP"));
    EXPECT_TRUE(PaneLabel(*m_bar, 2)->text().isEmpty());
    m_bar->SetPaneStyle(2, SBPS_NORMAL);
    EXPECT_EQ(PaneLabel(*m_bar, 2)->text(), QStringLiteral("CAP"));
}

TEST_F(StatusBarTest, PaneTextAndTipReachTheLabel)
{
    EXPECT_TRUE(m_bar->SetPaneText(0, QStringLiteral("Please wait...")));
    m_bar->SetPaneTipText(0, QStringLiteral("Please wait..."));
    EXPECT_EQ(PaneLabel(*m_bar, 0)->text(), QStringLiteral("Please wait..."));
    EXPECT_EQ(PaneLabel(*m_bar, 0)->toolTip(), QStringLiteral("Please wait..."));
    EXPECT_TRUE(m_bar->SetPaneText(0, QString()));
    EXPECT_TRUE(PaneLabel(*m_bar, 0)->text().isEmpty());
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int m_nPaints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_nPaints;
        return false;
    }
};

// A run sets its status texts many times between two paints: the first of a
// turn of the event loop is painted at once (a "Please wait..." shows before
// the work after it), the rest with the next paint, and the label holds each
// text as soon as it is set.
TEST_F(StatusBarTest, TextsSetInOneTurnArePaintedOnceAtOnceAndOnceAfter)
{
    m_frame->show();
    QApplication::processEvents();
    QLabel* label = PaneLabel(*m_bar, 0);
    ASSERT_TRUE(label->isVisible());
    PaintCounter counter(label);
    const QStringList texts = {QStringLiteral("Please wait..."), QStringLiteral("Executing 1"),
                               QStringLiteral("Executing 2"), QStringLiteral("Executing 3")};
    for (const QString& text : texts)
    {
        ASSERT_TRUE(m_bar->SetPaneText(0, text));
        EXPECT_EQ(label->text(), text);
    }
    EXPECT_EQ(counter.m_nPaints, 1);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(counter.m_nPaints, 2);
    EXPECT_EQ(label->text(), texts.back());
    // The next turn paints its first text at once again.
    ASSERT_TRUE(m_bar->SetPaneText(0, QStringLiteral("Ready")));
    EXPECT_EQ(counter.m_nPaints, 3);
}

// A text painted at once paints the bar alone: the other widgets of the
// window that wait for a paint (an editor whose text changed) keep waiting
// for the window's next paint, so the text shows before their work. A bar
// that another widget covers waits for that paint too, rather than being
// painted over the widget.
TEST_F(StatusBarTest, TextPaintedAtOncePaintsTheBarAloneAndNeverOverACoveringWidget)
{
    auto* central = new QWidget;
    m_frame->setCentralWidget(central);
    m_frame->show();
    QApplication::processEvents();
    QLabel* label = PaneLabel(*m_bar, 0);
    ASSERT_TRUE(label->isVisible());
    PaintCounter barPaints(label);
    PaintCounter centralPaints(central);
    central->update();
    ASSERT_TRUE(m_bar->SetPaneText(0, QStringLiteral("Please wait...")));
    EXPECT_EQ(barPaints.m_nPaints, 1) << "the text was not painted at once";
    EXPECT_EQ(centralPaints.m_nPaints, 0) << "the window's other widgets were painted with it";
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_GE(centralPaints.m_nPaints, 1);

    // An opaque widget over the bar.
    auto* cover = new QWidget(m_frame.get());
    cover->setAutoFillBackground(true);
    cover->setGeometry(m_bar->GetControl()->geometry());
    cover->show();
    cover->raise();
    QApplication::processEvents();
    QApplication::processEvents();
    const int nBefore = barPaints.m_nPaints;
    ASSERT_TRUE(m_bar->SetPaneText(0, QStringLiteral("Executing")));
    EXPECT_EQ(barPaints.m_nPaints, nBefore);
    EXPECT_EQ(label->text(), QStringLiteral("Executing"));
}

// Counts the resize events a widget gets.
class ResizeCounter : public QObject
{
public:
    explicit ResizeCounter(QWidget* widget) { widget->installEventFilter(this); }
    int m_nResizes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            ++m_nResizes;
        return false;
    }
};

// A text painted at once touches the bar alone, not the rest of its window:
// a window holding thousands of hidden widgets (the grids of a long run)
// would stop for a walk over all of them at every text. A hidden widget
// resized since it was last shown keeps its resize until it shows.
TEST_F(StatusBarTest, TextPaintedAtOnceLeavesTheWindowsHiddenWidgetsAlone)
{
    auto* central = new QWidget;
    m_frame->setCentralWidget(central);
    auto* hidden = new QWidget(central);
    hidden->hide();
    m_frame->show();
    QApplication::processEvents();
    QLabel* label = PaneLabel(*m_bar, 0);
    ASSERT_TRUE(label->isVisible());
    PaintCounter barPaints(label);
    ResizeCounter hiddenResizes(hidden);
    hidden->resize(321, 123);
    for (const QString& text : {QStringLiteral("Please wait..."), QStringLiteral("Executing")})
    {
        SCOPED_TRACE(text.toStdString());
        const int nBefore = barPaints.m_nPaints;
        ASSERT_TRUE(m_bar->SetPaneText(0, text));
        EXPECT_EQ(barPaints.m_nPaints, nBefore + 1) << "the text was not painted at once";
        EXPECT_EQ(hiddenResizes.m_nResizes, 0) << "the window's hidden widgets were walked";
        QApplication::processEvents();
        QApplication::processEvents();
    }
    hidden->show();
    QApplication::processEvents();
    EXPECT_EQ(hiddenResizes.m_nResizes, 1);
}

TEST_F(StatusBarTest, IndexOutsideThePanesThrows)
{
    for (int index : {-1, 5, 100})
    {
        SCOPED_TRACE(index);
        EXPECT_THROW(m_bar->SetPaneText(index, QStringLiteral("x")), std::out_of_range);
        EXPECT_THROW(m_bar->GetPaneText(index), std::out_of_range);
        EXPECT_THROW(m_bar->SetPaneInfo(index, 1, SBPS_NORMAL, 10), std::out_of_range);
    }
}

TEST_F(StatusBarTest, BarWithoutWindowAnswersFalse)
{
    m_frame.reset();
    EXPECT_FALSE(m_bar->IsWindow());
    EXPECT_EQ(m_bar->GetControl(), nullptr);
    EXPECT_FALSE(m_bar->SetPaneText(0, QStringLiteral("late")));
    EXPECT_EQ(m_bar->GetCount(), 5);

    CStatusBar never;
    EXPECT_FALSE(never.SetPaneText(0, QStringLiteral("x")));
    EXPECT_FALSE(never.Create(nullptr));
}

TEST_F(StatusBarTest, DestroyingTheObjectRemovesItsWindowFromTheFrame)
{
    QPointer<QStatusBar> window = m_bar->GetControl();
    m_bar.reset();
    EXPECT_TRUE(window.isNull());
    // The frame goes on working without it.
    m_frame->show();
    QApplication::processEvents();
}

TEST_F(StatusBarTest, IdleUpdateRunsTheTargetsUpdateHandlers)
{
    CountsTarget target;
    target.m_text = QStringLiteral("Connections: 1; Windows: 2");
    m_bar->SetPaneText(0, QStringLiteral("Ready"));
    m_bar->OnUpdateCmdUI(&target, true);
    EXPECT_EQ(m_bar->GetPaneText(1), QStringLiteral("Connections: 1; Windows: 2"));
    EXPECT_EQ(PaneLabel(*m_bar, 2)->text(), QStringLiteral("CAP"));
    // No handler: the message pane keeps its text, the Num Lock indicator hides.
    EXPECT_EQ(m_bar->GetPaneText(0), QStringLiteral("Ready"));
    EXPECT_TRUE(PaneLabel(*m_bar, 3)->text().isEmpty());
    EXPECT_EQ(m_bar->GetPaneText(3), QStringLiteral("NUM"));

    target.m_bCapsOn = FALSE;
    m_bar->OnUpdateCmdUI(&target, true);
    EXPECT_TRUE(PaneLabel(*m_bar, 2)->text().isEmpty());
    EXPECT_TRUE(m_bar->GetPaneStyle(2) & SBPS_DISABLED);
}

// A bar narrower than its panes (a query window's, once the window is
// tiled narrow: the window is no top-level window, so nothing keeps it as
// wide as its panes).
TEST(NarrowStatusBarTest, PanesGiveWayAndNeverOverlap)
{
    QWidget window;
    window.resize(900, 100);
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(&window));
    ASSERT_TRUE(bar.SetIndicators(kMainIndicators, 5));
    bar.SetPaneInfo(1, kCountsPane, SBPS_NORMAL, 300);
    bar.SetPaneText(1, QStringLiteral("Results grid #1 of 1; 0 row(s); 0 col(s)"));
    window.show();
    for (const int nBarWidth : {900, 400, 200, 60})
    {
        SCOPED_TRACE(nBarWidth);
        bar.GetControl()->setGeometry(0, 0, nBarWidth, 24);
        QApplication::processEvents();
        ASSERT_EQ(bar.GetControl()->width(), nBarWidth);
        int nRightOfLast = 0;
        for (int i = 0; i < bar.GetCount(); ++i)
        {
            const QLabel* label = PaneLabel(bar, i);
            if (!label->isVisible() || label->width() == 0)
                continue;
            EXPECT_GE(label->x(), nRightOfLast) << "pane " << i << " lies over the one before";
            EXPECT_LE(label->geometry().right(), nBarWidth) << "pane " << i;
            nRightOfLast = label->geometry().right() + 1;
        }
        if (nBarWidth == 900)
        {
            EXPECT_EQ(PaneLabel(bar, 1)->width(), PaneLabel(bar, 1)->maximumWidth())
                << "with room a pane keeps its width";
        }
    }
}
