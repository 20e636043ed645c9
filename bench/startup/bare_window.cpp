// The yardstick for the launcher's start-up: an empty Qt window of the same size.
#include <QApplication>
#include <QWidget>
#include <cstdio>

namespace {
class Window : public QWidget {
protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (!m_reported) {
            m_reported = true;
            std::fputs("zorvu-window-shown\n", stdout);
            std::fflush(stdout);
        }
    }
private:
    bool m_reported = false;
};
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    window.resize(1440, 930);
    window.show();
    return QApplication::exec();
}
