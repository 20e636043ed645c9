// Each gallery page, opened through the router in the home frame on a real display: it
// opens, scrolls to its end and leaves without a Qt warning or an error log entry; the
// pictures stay in build/gallery for a look.
#include "app/home_frame.h"
#include "app/router.h"
#include "core/log/log.h"
#include "ui/app_theme.h"
#include "ui/navigation_view.h"
#include "support/two_hosts.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace zorvu;
using namespace zorvu::app;

namespace {

QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        g_messages << message;
    if (g_previous)
        g_previous(type, context, message);
}

qint64 logSize()
{
    logging::flushPending();
    return QFileInfo(logging::logFilePath()).size();
}

QScrollArea* pageScroll(QWidget* page)
{
    // The page's own column: the largest scroll area on it.
    QScrollArea* best = nullptr;
    for (QScrollArea* area : page->findChildren<QScrollArea*>())
        if (area->isVisible() && (!best || area->height() * area->width() > best->height() * best->width()))
            best = area;
    return best;
}

} // namespace

class TestShots : public QObject {
    Q_OBJECT

    std::unique_ptr<zorvu::test::TwoHosts> m_hosts;

private slots:
    void initTestCase()
    {
        // The frame's slide strip asks the service for slides: a service with none, so the
        // log only hears of the pages.
        m_hosts = std::make_unique<zorvu::test::TwoHosts>();
        m_hosts->primary.on(QStringLiteral("/api/slide/list"),
                            zorvu::test::FakeReply::json(QJsonObject{{"code", 200}, {"msg", "ok"}, {"content", QJsonArray()}}));
        g_previous = qInstallMessageHandler(recordMessage);
        QDir().mkpath(QStringLiteral(ZORVU_BUILD_DIR "/gallery"));
        // As the program starts: the dark theme applied to the whole application.
        AppTheme::instance().apply(*qApp);
    }

    void pageOpensScrollsAndLeavesCleanly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        const char* paths[] = {"/surfaces/acrylic", "/surfaces/expander", "/surfaces/progress_indicators",
                               "/surfaces/tiles", "/theming/colors", "/theming/icons", "/theming/typography",
                               "/theming/reveal_focus", "/popups/content_dialog", "/popups/flyout", "/popups/tooltip",
                               "/surfaces/command_bar", "/surfaces/info_bar", "/inputs/buttons", "/inputs/checkbox",
                               "/inputs/slider", "/inputs/toggle_switch", "/forms/text_box",
                               "/forms/date_picker", "/forms/time_picker", "/forms/auto_suggest_box",
                               "/forms/combobox", "/navigation/navigation_view", "/navigation/tab_view",
                               "/navigation/tree_view"};
        // Sizes outermost: one frame serves every page of a size.
        for (const QSize& size : {QSize(1920, 1080), QSize(1200, 800)})
            for (const char* path : paths)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3").arg(QString::fromLatin1(path)).arg(size.width()).arg(size.height())))
                    << QString::fromLatin1(path) << size;
    }
    void pageOpensScrollsAndLeavesCleanly()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QString name = Router::routeForPath(path)->name;
        const QString suffix = QStringLiteral("@%1").arg(size.width());
        const QString dir = QStringLiteral(ZORVU_BUILD_DIR "/gallery/");

        router().go(QStringLiteral("/"));
        if (!m_frame || m_frame->size() != size) {
            m_frame = std::make_unique<MyHomePage>();
            m_frame->resize(size);
            m_frame->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        }
        MyHomePage& frame = *m_frame;
        const qint64 logBefore = logSize();
        g_messages.clear();

        router().go(path);
        QWidget* page = frame.navigationView()->currentContent();
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible() && !page->size().isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(frame.grab().save(dir + name + suffix + QStringLiteral("_top.png")));
        if (QScrollArea* scroll = pageScroll(page)) {
            QScrollBar* bar = scroll->verticalScrollBar();
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
            if (bar->maximum() > 0 && scroll->widget())
                QVERIFY(scroll->widget()->grab().save(dir + name + suffix + QStringLiteral("_column.png")));
        }

        router().go(QStringLiteral("/"));
        QCoreApplication::processEvents();
        QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join(u'\n')));
        QCOMPARE(logSize(), logBefore);
    }

    void cleanupTestCase() { m_frame.reset(); }

private:
    std::unique_ptr<MyHomePage> m_frame;
};

QTEST_MAIN(TestShots)
#include "tst_shots.moc"
