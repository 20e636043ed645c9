#pragma once

#include "customize/model_modifier.h"
#include "ui/content_dialog.h"
#include "ui/page.h"

#include <QPointer>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zorvu {

class CardHighlight;
class ProgressRing;
class ToggleSwitch;

// The commands the model modifier understands in the game, one per line, each ending with a
// line break. The pages only show them.
QString modelModifierCommands();

// Where the two guides live: the service configuration's address, else the product's site.
QString changeModelBookAddress(const char* configKey);

// The model-modifier page of one legacy release: account files, the proxy's switch and
// console, its options and the command list. The controller holds the state; the proxy
// and its console outlive the page.
class ChangeModelPage : public ScrollablePage {
    Q_OBJECT
public:
    explicit ChangeModelPage(ModelModifierFamily family, QWidget* parent = nullptr);

    ModelModifierController* controller() const { return m_controller; }
    // The account-file dialog while it is open.
    ContentDialog* accountDialog() const { return m_dialog; }

    // "开始加密": the dialog for the signed-in user, or a refusal.
    void openAccountDialog();
    // "打开加密文件夹".
    void openAccountFolder();

protected:
    QWidget* buildHeader() override;
    QList<QWidget*> buildScrollable() override;

private:
    QWidget* buildStepOneCard();
    QWidget* buildConsoleCard();
    QWidget* buildCompatibilityCard();
    QWidget* buildCommandCard();
    QWidget* buildPortCard();
    QWidget* buildSimulateCard();
    void refresh();
    void saveAccountFile();

    ModelModifierController* m_controller;
    CardHighlight* m_console = nullptr;
    ToggleSwitch* m_runSwitch = nullptr;
    ProgressRing* m_ring = nullptr;
    ToggleSwitch* m_compatibilitySwitch = nullptr;
    ToggleSwitch* m_simulateSwitch = nullptr;
    QLineEdit* m_portField = nullptr;
    // The dialog's texts live with the page: closed without a button, they show again.
    QString m_account;
    QString m_password;
    QString m_uuid;
    QPointer<ContentDialog> m_dialog;
};

class ChangeModel112Page final : public ChangeModelPage {
    Q_OBJECT
public:
    explicit ChangeModel112Page(QWidget* parent = nullptr) : ChangeModelPage(ModelModifierFamily::V112, parent) {}
};

class ChangeModel243Page final : public ChangeModelPage {
    Q_OBJECT
public:
    explicit ChangeModel243Page(QWidget* parent = nullptr) : ChangeModelPage(ModelModifierFamily::V243, parent) {}
};

class ChangeModel335Page final : public ChangeModelPage {
    Q_OBJECT
public:
    explicit ChangeModel335Page(QWidget* parent = nullptr) : ChangeModelPage(ModelModifierFamily::V335, parent) {}
};

// The newer clients have no model modifier of their own: a guide to the commands only.
class ChangeModel114Page : public ScrollablePage {
    Q_OBJECT
public:
    explicit ChangeModel114Page(QWidget* parent = nullptr);

protected:
    QWidget* buildHeader() override { return nullptr; }
    QList<QWidget*> buildScrollable() override;
};

class ChangeModel253Page final : public ChangeModel114Page {
    Q_OBJECT
public:
    using ChangeModel114Page::ChangeModel114Page;
};

class ChangeModel343Page final : public ChangeModel114Page {
    Q_OBJECT
public:
    using ChangeModel114Page::ChangeModel114Page;
};

// The section-3 page for a client version type; nullptr for a type without one.
QWidget* createChangeModelPage(int clientVersionType, QWidget* parent = nullptr);

} // namespace zorvu
