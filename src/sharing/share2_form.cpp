/*
 * Builds the add-on share form's backup picker and category section, and checks the chosen
 * categories before a publish. The picker is created for the first chosen backup and rebuilt in
 * place for later ones. CategoryChoice fetches the category list once and keeps the valid rows in
 * m_rows, in the service's order. It maps the toggle group's chosen indexes back to ids through
 * those rows, and each change of choice relabels the count line.
 */
#include "sharing/share2_form.h"

#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/text/text_helpers.h"
#include "sharing/share2_add_dialog_tab_bar.h"
#include "sharing/share_categories.h"
#include "ui/toggle_button_group.h"

#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>

#include <optional>

namespace zorvu::share2 {

namespace {

const QString kCategoriesFailed = QStringLiteral("获取分类列表失败");
constexpr int kMaxCategories = 5;

} // namespace

QStringList addonShareRules()
{
    return {QStringLiteral("1: 正文部分的第一张图片，会被当做插件封面图"), QStringLiteral("2: 上传的插件是从云端备份中选择的"),
            QStringLiteral("3: 请尽量介绍插件的使用方法。允许宣传个人联系方式")};
}

void AddonBackupChoice::showPicker(const BackupRow& row, bool, QVBoxLayout* layout)
{
    // Later backups reuse the picker, so it keeps its place in the layout and only its options and
    // ticks change.
    if (m_picker) {
        m_picker->rebuild(row);
        return;
    }
    m_picker = new AddDialogTabBar(row);
    m_picker->setObjectName(QStringLiteral("contentPicker"));
    layout->addWidget(m_picker);
}

CategoryChoice::CategoryChoice(QVBoxLayout* layout, QObject* owner) : QObject(owner)
{
    layout->addWidget(share::formHeading(QStringLiteral("插件分类")));
    m_count = share::formNote(QString());
    m_count->setObjectName(QStringLiteral("categoryCount"));
    layout->addWidget(m_count);
    m_group = new ToggleButtonGroup(ToggleButtonGroup::Choice::Multiple);
    m_group->setObjectName(QStringLiteral("categoryGroup"));
    layout->addWidget(m_group);
    connect(m_group, &ToggleButtonGroup::changed, this, &CategoryChoice::recount);
    // Labels the count line at once, before any categories are loaded.
    recount();
}

void CategoryChoice::load(For use, const QJsonValue& shareCategories, std::function<void()> done)
{
    // A second call while one is under way, or after the answer, does nothing, and its done is
    // never called.
    if (m_loading || m_answered)
        return;
    m_loading = true;
    shareCategoryList(this, [this, use, shareCategories, done](const CategoryListResult& result) {
        m_loading = false;
        m_answered = true;
        if (result.failed) {
            // The API client has shown the request's failure.
            ddErr(kCategoriesFailed, result.error);
            errAlert().add(kCategoriesFailed);
        } else {
            fill(use, result.list, shareCategories);
        }
        if (done)
            done();
    });
}

void CategoryChoice::fill(For use, const QJsonArray& rows, const QJsonValue& shareCategories)
{
    QString fault;
    // An empty service list is no fault, even when the share has no category list.
    if (use == For::Edit && !shareCategories.isArray() && !rows.isEmpty())
        fault = QStringLiteral("the share has no category list");
    QJsonArray shown;
    QStringList names;
    QList<int> chosen;
    // Reading stops at the first malformed row. E.g. with rows A, B and a broken C, an edit keeps
    // A and B with their ticks, while a publish shows none.
    for (int i = 0; fault.isEmpty() && i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        const std::optional<qint64> id = jsonInteger(row.value(QStringLiteral("id")));
        if (!rows[i].isObject() || !id
            || !row.value(QStringLiteral("name")).isString()) {
            fault = QStringLiteral("category %1 is not a category").arg(i);
            break;
        }
        shown.append(row);
        names.append(row.value(QStringLiteral("name")).toString());
        // A row is chosen when any of the share's categories has the same id. The contains check
        // keeps a duplicate in the share's list from choosing it twice.
        for (const QJsonValue& taken : shareCategories.toArray()) {
            if (jsonInteger(taken.toObject().value(QStringLiteral("id"))) == id && !chosen.contains(i))
                chosen.append(i);
        }
    }
    if (!fault.isEmpty()) {
        ddErr(kCategoriesFailed, fault);
        errAlert().add(kCategoriesFailed);
        // A publish offers all or nothing; an edit keeps what it read, as chosen.
        if (use == For::Publish) {
            shown = {};
            names.clear();
            chosen.clear();
        }
    }
    m_rows = shown;
    m_group->setNames(names);
    m_group->setChosen(chosen);
    recount();
}

QList<qint64> CategoryChoice::chosenIds() const
{
    QList<qint64> ids;
    for (int i : m_group->chosen()) {
        // fill checked every kept row's id as an integer, so the group's indexes line up with
        // m_rows. A duplicate id among rows is returned once.
        const qint64 id = m_rows.at(i).toObject().value(QStringLiteral("id")).toInteger();
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

void CategoryChoice::recount()
{
    m_count->setText(QStringLiteral("请选择您的插件所属的分类  (%1/%2)").arg(chosenIds().size()).arg(m_rows.size()));
}

QString categoryProblem(const QList<qint64>& chosen)
{
    if (chosen.isEmpty())
        return QStringLiteral("请至少选择一个分类");
    // Five categories pass; a sixth gives the limit notice.
    if (chosen.size() > kMaxCategories)
        return QStringLiteral("最多勾选5个分类");
    return {};
}

} // namespace zorvu::share2
