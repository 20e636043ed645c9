// The yardstick for the launcher's start-up: a window of the same size that paints one
// label of Chinese text, so both programs pay for a CJK font before their first paint.
#include <QApplication>
#include <QEvent>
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
    window.resize(1440, 930);
    window.show();
    return QApplication::exec();
}
