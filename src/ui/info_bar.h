#pragma once

#include "ui/app_theme.h"

#include <QFrame>
#include <QPointer>
#include <chrono>

class QLabel;
class QHBoxLayout;
class QToolButton;

namespace zorvu {

class WrappingLabel;

using InfoBarSeverity = InfoSeverity;

// A notice bar: severity icon, title, message, an optional action and close button. Used
// inline in pages and, through displayInfoBar, as a pop-up over a page or the window.
// Texts are plain text.
class InfoBar : public QFrame {
    Q_OBJECT
public:
    enum class Style { Standard, Filled };

    explicit InfoBar(const QString& title, const QString& message = {},
                     InfoBarSeverity severity = InfoBarSeverity::Info, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    QString message() const;
    void setMessage(const QString& message);
    InfoBarSeverity severity() const { return m_severity; }
    void setSeverity(InfoBarSeverity severity);
    // Long layout: the message goes on its own lines under the title.
    bool isLong() const { return m_long; }
    void setLong(bool isLong);
    bool isIconVisible() const;
    void setIconVisible(bool visible);
    bool isClosable() const;
    void setClosable(bool closable);
    // A wrapping title takes as many lines as the bar's width needs, breaking inside long
    // runs such as paths (toasts, whose whole text is the title); otherwise it is one line.
    bool titleWraps() const { return m_wrappingTitle != nullptr; }
    void setTitleWraps(bool wraps);
    // Filled: a strong coloured ground with white text (toasts).
    void setStyle(Style style);
    Style barStyle() const { return m_style; }
    // Takes ownership; nullptr removes the action.
    void setAction(QWidget* action);
    QWidget* action() const { return m_action; }

    QSize sizeHint() const override;

public slots:
    // What the close button does: the owner decides (an inline bar's page hides it, a
    // pop-up removes itself).
    void requestClose();

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    void restyle();
    QWidget* titleWidget() const;

    InfoBarSeverity m_severity;
    Style m_style = Style::Standard;
    bool m_long = false;
    QLabel* m_icon = nullptr;
    // One of the two shows the title: the one-line label, or the wrapping one.
    QLabel* m_title = nullptr;
    WrappingLabel* m_wrappingTitle = nullptr;
    QLabel* m_message = nullptr;
    QToolButton* m_close = nullptr;
    QPointer<QWidget> m_action;
    QWidget* m_textBox = nullptr;
};

// Where a pop-up notice appears: over the page that asked (its top centre), over the
// whole window (top centre) or at the bottom centre of the window.
enum class InfoBarPlacement { PageTopCenter, WindowTopCenter, BottomCenter };

inline constexpr std::chrono::milliseconds kInfoBarDuration{3000};
inline constexpr std::chrono::milliseconds kInfoBarLongDuration{8000};

struct InfoBarOptions {
    QString title;
    QString message;
    InfoBarSeverity severity = InfoBarSeverity::Info;
    bool closable = true;
    bool isLong = false;
    bool iconVisible = true;
};

// Shows a pop-up info bar that closes by its close button or after `duration`. Several
// pop-ups at one place stack. `context` is the asking page (any widget of it); the bar
// belongs to the page or the window and never outlives it. nullptr when there is no context.
InfoBar* displayInfoBar(QWidget* context, const InfoBarOptions& options,
                        InfoBarPlacement placement = InfoBarPlacement::BottomCenter,
                        std::chrono::milliseconds duration = kInfoBarDuration);

// The usual page refusal: an error bar with a close button at the top centre of the page.
InfoBar* showErrorInfoBar(QWidget* context, const QString& title,
                          std::chrono::milliseconds duration = kInfoBarDuration);

} // namespace zorvu
