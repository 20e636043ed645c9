// The yardstick for the launcher's start-up: a window of the same size that paints a label
// of Chinese text in the regular weight and one in bold, as the launcher's first screen
// does, so both programs pay for the two CJK faces before their first paint.
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {
class Window : public QWidget {
protected:
    bool event(QEvent* event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            // After the frame has gone to the screen, as the launcher reports it.
            QTimer::singleShot(0, [] {
                std::fputs("zorvu-first-paint\n", stdout);
                std::fflush(stdout);
            });
        }
        return handled;
    }
private:
    bool m_reported = false;
};
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("启动游戏")));
    auto* strong = new QLabel(QStringLiteral("通用功能"));
    QFont bold = strong->font();
    bold.setBold(true);
    strong->setFont(bold);
    layout->addWidget(strong);
    window.resize(1440, 930);
    window.show();
    return QApplication::exec();
}
