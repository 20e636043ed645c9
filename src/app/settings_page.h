#pragma once

#include "ui/page.h"

#include <QPointer>

class QLabel;
class QPushButton;

namespace zorvu {
class DropDownButton;
class ToggleSwitch;
}

namespace zorvu::app {

// What the settings page shows and writes back. load() reads the stored values, the version
// and the cache folder; set() writes font, beta push, the proxy flag as read, and language.
struct SettingsPageState {
    QString font;
    QString fontLabel = QStringLiteral("默认字体");
    QString language;
    QString languageLabel = QStringLiteral("跟随系统");
    QString version;
    QString updateNote;
    QString cacheDir;
    qint64 enableTestVersion = 0;
    qint64 openZorVuAwsProxy = 0;

    void load();
    void set() const;
};

// The program's settings: cache folder, language and font (both at once), the documentation,
// guide and home-page links, the beta push and the version with its update check.
class SettingsPage : public ScrollablePage {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

    const SettingsPageState& state() const { return m_state; }

    // The service-configuration address of a link, the home page where it has none.
    static QString configAddress(const char* key);

protected:
    QWidget* buildHeader() override;
    QList<QWidget*> buildScrollable() override;

private:
    void chooseLanguage(const QString& language, const QString& label);
    void chooseFont(const QString& font, const QString& label);
    void setBeta(bool on);
    void checkForUpdates();
    void showVersion();

    SettingsPageState m_state;
    QPointer<PageHeader> m_header;
    QPointer<QLabel> m_versionText;
    QPointer<ToggleSwitch> m_beta;
};

} // namespace zorvu::app
