#pragma once

#include "ui/flyout.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace zorvu {

// A bubble beside a target widget that points at it, with a title, a text, a "next" button
// and a close button. It floats over the target's window without blocking it and follows
// the window's size; it goes away with its target.
class TeachingTip : public QWidget {
    Q_OBJECT
public:
    explicit TeachingTip(QWidget* target);

    QWidget* target() const { return m_target; }
    void setTitle(const QString& title);
    QString title() const;
    void setText(const QString& text);
    QString text() const;
    void setNextText(const QString& text);
    void setPlacement(FlyoutPlacement placement) { m_placement = placement; }
    FlyoutPlacement shownPlacement() const { return m_shown; }

    QPushButton* nextButton() const { return m_next; }
    QToolButton* closeButton() const { return m_close; }

    void open();
    void dismiss();
    bool isOpen() const { return m_open; }

signals:
    void nextClicked();
    void closeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reposition();

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_window;
    QLabel* m_title;
    QLabel* m_text;
    QPushButton* m_next;
    QToolButton* m_close;
    FlyoutPlacement m_placement = FlyoutPlacement::Auto;
    FlyoutPlacement m_shown = FlyoutPlacement::Auto;
    bool m_open = false;
};

// A first-run tour: one teaching tip after the other. "Next" completes a step and shows the
// following one (finishing after the last); "close" ends the tour at once. Steps whose
// target is gone or hidden are left out.
class TeachingTipTour : public QObject {
    Q_OBJECT
public:
    explicit TeachingTipTour(QObject* parent = nullptr);
    ~TeachingTipTour() override;

    void addStep(QWidget* target, const QString& key, const QString& text, const QString& title = {});
    int stepCount() const { return int(m_steps.size()); }

    void start();
    void next();
    void stop();

    bool isRunning() const { return m_index >= 0; }
    int currentIndex() const { return m_index; }
    TeachingTip* currentTip() const { return m_tip; }

signals:
    void stepStarted(int index, const QString& key);
    void stepCompleted(int index, const QString& key);
    void finished();

private:
    struct Step {
        QPointer<QWidget> target;
        QString key;
        QString text;
        QString title;
    };
    void showFrom(int index);
    void closeTip();

    QList<Step> m_steps;
    QPointer<TeachingTip> m_tip;
    int m_index = -1;
};

} // namespace zorvu
