#pragma once

#include "core/settings/store_keys.h"

#include <QMap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zorvu {

class Enhancements;
class ToggleSwitch;

// The client path card of the realm-list client pages: shows the path and opens the
// executable picker, which accepts only "WoW.exe" (any case).
class ExecutablePathCard : public QWidget {
    Q_OBJECT
public:
    // Refusals show as error bars over `page`. The hint names where the executable lies,
    // the refusal repeats it.
    explicit ExecutablePathCard(QWidget* page, const QString& hint = QStringLiteral("请选择: 游戏目录\\WoW.exe"),
                                const QString& refusal = QStringLiteral("路径设置错误，请选择: 游戏目录\\WoW.exe"),
                                QWidget* parent = nullptr);

    void setPath(const QString& path);
    QString path() const { return m_path; }
    // The settings button.
    void pick();

signals:
    // An accepted pick; the card already shows it.
    void picked(const QString& path);

private:
    QWidget* m_page;
    QString m_refusal;
    QString m_path;
    QLabel* m_label;
};

// The DXVK card: installs the renderer files into the client folder and removes them.
class DxvkCard : public QWidget {
    Q_OBJECT
public:
    DxvkCard(const QString& version, QWidget* page, QWidget* parent = nullptr);

    void setClientPath(const QString& path);
    // The state as the page found it at load; the buttons change it after that.
    void setInstalled(bool installed);
    // The install or removal button, whichever shows.
    void pressButton();

signals:
    void workFinished();

private:
    void refresh();

    QWidget* m_page;
    QString m_clientPath;
    bool m_installed = false;
    bool m_working = false;
    QLabel* m_status;
    QPushButton* m_button;
};

// The default-account card: the account, or while editing a field to type it in. Typing
// changes the account at once; Enter or the Save button ends the edit.
class DefaultAccountCard : public QWidget {
    Q_OBJECT
public:
    explicit DefaultAccountCard(QWidget* parent = nullptr);

    QString account() const { return m_account; }
    // The account as loaded; not an edit.
    void setAccount(const QString& account);

signals:
    void edited(const QString& account);
    // The page stores the account now.
    void editFinished();

private:
    void pressButton();
    void finishEdit();
    void refresh();

    QString m_account;
    bool m_editing = false;
    QLabel* m_label;
    QLineEdit* m_edit;
    QPushButton* m_button;
};

// The heading of a client-enhancement section: the title with the disclaimer, the removal
// hint with its button, and (unless left out) the antivirus warning. Returns the removal
// button.
QPushButton* addEnhancementIntro(QVBoxLayout* layout, const QString& removalHint, bool antivirusWarning = true);

// The switches of a client-enhancement section, one per setting, each named
// "switch_<setting>".
class EnhancementSwitches {
public:
    // A new switch for `key`; the page places and connects it.
    ToggleSwitch* add(StoreKeys key);
    ToggleSwitch* value(StoreKeys key) const { return m_switches.value(key); }
    // Each switch shows whether its setting is 1, without a signal.
    void show(const Enhancements& values);

private:
    QMap<StoreKeys, ToggleSwitch*> m_switches;
};

} // namespace zorvu
