#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace zorvu {
class DropDownButton;
class NavigationView;
class TeachingTipTour;
class ToastHost;
class WindowButtons;
} // namespace zorvu

namespace zorvu::app {

class AdvertisementImage;
class ConnectionSequence;

// The frame around every routed page: title bar (title text, user button, window
// buttons), navigation pane with the family picker, the routed page, toasts for every
// notice, the left advertisement and the first-run showcase. It follows the router, the
// title counter, the theme and the window's size.
class MyHomePage : public QWidget {
    Q_OBJECT
public:
    explicit MyHomePage(QWidget* parent = nullptr);
    ~MyHomePage() override;

    // The connection with the service; the shell starts it.
    ConnectionSequence* connection() const { return m_connection; }

    NavigationView* navigationView() const { return m_nav; }
    DropDownButton* familyPicker() const { return m_picker; }
    QWidget* userButton() const { return m_userButton; }
    WindowButtons* windowButtons() const { return m_windowButtons; }
    ToastHost* toasts() const { return m_toasts; }
    AdvertisementImage* advertisement() const { return m_advertisement; }
    QString titleText() const;
    // The first-run showcase while it runs (or after it ran), else nullptr.
    TeachingTipTour* showcase() const;

    // The family picker's action: entry 1, 2 or 3 stores its family's type.
    void setFamily(int index);

    // Brings every part that depends on settings, language or user up to date.
    void rebuild();

    // The pane's open width and the family picker's width, by the theme's language.
    static int paneWidth();
    static int pickerWidth();
    static constexpr int kPickerHeight = 34;

signals:
    // The window's size was stored (after each resize).
    void windowSizeStored(QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    void updateTitle();
    void showLocation();
    void updateAdvertisement();
    void placeAdvertisement();
    void runShowcase();
    void closeSignInTip();
    void watchWindow();

    NavigationView* m_nav = nullptr;
    QLabel* m_title = nullptr;
    DropDownButton* m_picker = nullptr;
    QWidget* m_userButton = nullptr;
    WindowButtons* m_windowButtons = nullptr;
    ToastHost* m_toasts = nullptr;
    ConnectionSequence* m_connection = nullptr;
    AdvertisementImage* m_advertisement = nullptr;
    static constexpr int kAdvertisementGap = 4;
    QPointer<TeachingTipTour> m_showcase;
    QPointer<QWidget> m_watchedWindow;
    QString m_itemsLanguage;
    bool m_showcaseChecked = false;
};

} // namespace zorvu::app
