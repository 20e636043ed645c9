#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace zorvu {

// The client path card of the level-60 client pages: shows the path and opens the
// executable picker, which accepts only "WoW.exe" (any case).
class ExecutablePathCard : public QWidget {
    Q_OBJECT
public:
    // Refusals show as error bars over `page`.
    explicit ExecutablePathCard(QWidget* page, QWidget* parent = nullptr);

    void setPath(const QString& path);
    QString path() const { return m_path; }
    // The settings button.
    void pick();

signals:
    // An accepted pick; the card already shows it.
    void picked(const QString& path);

private:
    QWidget* m_page;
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
    bool isInstalled() const { return m_installed; }
    bool isWorking() const { return m_working; }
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

} // namespace zorvu
