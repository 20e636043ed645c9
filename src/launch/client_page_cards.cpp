#include "launch/client_page_cards.h"

#include "core/l10n/l10n.h"
#include "core/log/log.h"
#include "launch/client_page_files.h"
#include "launch/page_widgets.h"
#include "ui/card.h"
#include "ui/file_pickers.h"
#include "ui/info_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvu {

namespace {

void fillWith(QWidget* owner, QWidget* child)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

} // namespace

ExecutablePathCard::ExecutablePathCard(QWidget* page, QWidget* parent) : QWidget(parent), m_page(page)
{
    setObjectName(QStringLiteral("clientPathCard"));
    auto* trailing = new QWidget;
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_label = pagekit::label(QString());
    m_label->setObjectName(QStringLiteral("clientPathLabel"));
    m_label->setWordWrap(false);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_label);
    QPushButton* button = pagekit::iconButton(QStringLiteral("folder_open"), S::current().settings());
    button->setObjectName(QStringLiteral("clientPathButton"));
    row->addWidget(button);
    connect(button, &QPushButton::clicked, this, &ExecutablePathCard::pick);

    fillWith(this, pagekit::settingCard(QStringLiteral("folder"), S::current().ClientPath(),
                                        {{QStringLiteral("请选择: 游戏目录\\WoW.exe")}}, trailing));
    setPath(QString());
}

void ExecutablePathCard::setPath(const QString& path)
{
    m_path = path;
    m_label->setText(path.isEmpty() ? QStringLiteral("- 路径未设置 -") : path);
}

void ExecutablePathCard::pick()
{
    QPointer<ExecutablePathCard> self(this);
    filePickers().openFile(this, {QStringLiteral("客户端"), {QStringLiteral("exe")}}, [self](const QString& path) {
        if (!self || path.isEmpty())
            return;
        if (!isClientExecutable(path)) {
            showErrorInfoBar(self->m_page, QStringLiteral("路径设置错误，请选择: 游戏目录\\WoW.exe"));
            return;
        }
        self->setPath(path);
        emit self->picked(path);
    });
}

DxvkCard::DxvkCard(const QString& version, QWidget* page, QWidget* parent) : QWidget(parent), m_page(page)
{
    setObjectName(QStringLiteral("dxvkCard"));
    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    titleRow->addWidget(pagekit::label(QStringLiteral("DXVK %1 - 游戏渲染引擎强化 - 提高流畅度和帧率").arg(version)));
    titleRow->addWidget(pagekit::highlightedLabel(QStringLiteral("（稳定性不佳，偶尔出现卡空气墙等情况）")));
    titleRow->addStretch(1);

    auto* trailing = new QWidget;
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_status = pagekit::label(QString());
    m_status->setObjectName(QStringLiteral("dxvkStatus"));
    m_status->setWordWrap(false);
    row->addWidget(m_status);
    m_button = new QPushButton;
    m_button->setObjectName(QStringLiteral("dxvkButton"));
    row->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &DxvkCard::pressButton);

    fillWith(this, pagekit::settingCard(
                       QStringLiteral("lightning"), title,
                       {{QStringLiteral("把DirectX 3/9 API转换为Vulkan 3 API，压榨GPU性能")},
                        {QStringLiteral("重要 :  需要本机支持Vulkan 3，不是所有显卡都支持这个设置，如果游戏启动报错，移除它"), true},
                        {QStringLiteral("如果出现莫名其妙的游戏崩溃/画面异常，尝试关闭它。如果移除之后发现如果画面显示异常，重启电脑"),
                         true}},
                       trailing));
    refresh();
}

void DxvkCard::setClientPath(const QString& path)
{
    m_clientPath = path;
    refresh();
}

void DxvkCard::setInstalled(bool installed)
{
    m_installed = installed;
    refresh();
}

void DxvkCard::pressButton()
{
    if (m_working)
        return;
    const bool install = !m_installed;
    if (install && m_clientPath.isEmpty()) {
        showErrorInfoBar(m_page, QStringLiteral("安装失败: 请先在 ”启动游戏“ 中设置客户端地址!"));
        return;
    }
    m_working = true;
    const QString clientPath = m_clientPath;
    runFileWork(
        this,
        [install, clientPath](QString* error) {
            return install ? installDxvk(clientPath, error) : removeDxvk(clientPath, error);
        },
        [this, install](bool ok, const QString& error) {
            m_working = false;
            // Not a refusal the user can fix here: logged as a program-wide failure, the flag stays.
            if (ok)
                m_installed = install;
            else
                ddErr(QStringLiteral("全局错误"), error);
            refresh();
            emit workFinished();
        });
}

void DxvkCard::refresh()
{
    if (m_clientPath.isEmpty())
        m_status->setText(QStringLiteral("- 客户端未设置 -"));
    else
        m_status->setText(m_installed ? QStringLiteral("已安装") : QStringLiteral("- 未安装 -"));
    m_button->setText(m_installed ? QStringLiteral("卸载引擎") : QStringLiteral("安装引擎"));
}

} // namespace zorvu
