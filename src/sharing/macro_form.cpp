/*
 * Builds the macro category, rules and description sections in one scrolling body, and keeps the
 * chosen category id in step with a single-choice button group. loadCategories asks for the macro
 * category list. On success, fill checks every row before any button is made, then stores the rows
 * in the order shown, so a button's index maps back to its row's id. The changed handler reads
 * m_rows by that index, so m_rows and the group's names are only ever replaced together.
 */
#include "sharing/macro_form.h"

#include "core/log/log.h"
#include "core/log/notices.h"
#include "core/text/text_helpers.h"
#include "sharing/share_categories.h"
#include "ui/quill_edit.h"
#include "ui/toggle_button_group.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

namespace zorvu::macro {

namespace {

const QString kMacroFormCategoriesFailed = QStringLiteral("获取分类列表失败");

} // namespace

QStringList macroShareRules()
{
    return {QStringLiteral("1: 正文部分的第一张图片，会被当做宏封面图"), QStringLiteral("2: 宏代码的部分请用代码块包含"),
            QStringLiteral("3: 请尽量介绍宏的使用方法。允许宣传个人联系方式")};
}

MacroForm::MacroForm(const QString& areaName, QObject* owner)
    : QObject(owner)
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    // Room at the right for the scroll bar, so it never covers the fields.
    layout->setContentsMargins(0, 0, 12, 0);
    layout->setSpacing(10);
    layout->addWidget(share::formHeading(QStringLiteral("宏分类")));
    m_group = new ToggleButtonGroup(ToggleButtonGroup::Choice::Single);
    m_group->setObjectName(QStringLiteral("categoryGroup"));
    layout->addWidget(m_group);
    connect(m_group, &ToggleButtonGroup::changed, this, [this] {
        // An empty choice leaves the earlier id in place; in a single-choice group the first index
        // is the only one.
        const QList<int> chosen = m_group->chosen();
        if (!chosen.isEmpty())
            m_categoryId = m_rows.at(chosen.first()).toObject().value(QStringLiteral("id")).toInteger();
    });
    layout->addSpacing(8);
    share::addShareRules(layout, macroShareRules());
    layout->addSpacing(8);
    m_description = share::addDescriptionSection(layout, kEditorHeight, QStringLiteral("宏介绍"),
                                                 QStringLiteral("请输入分享名称"));
    // The title box lines up with the editor below it.
    m_description.title->setFixedWidth(kEditorWidth);
    m_description.editor->setFixedWidth(kEditorWidth);
    layout->addStretch(1);
    m_area = share::scrollingFormBody(body, areaName);
}

void MacroForm::loadCategories(std::function<void()> done)
{
    macroCategoryList(this, [this, done = std::move(done)](const CategoryListResult& result) {
        // A failure leaves m_rows and the buttons as they were, yet m_answered is still set below
        // so that callers stop waiting.
        if (result.failed) {
            // The API client has shown the request's failure.
            ddErr(kMacroFormCategoriesFailed, result.error);
            errAlert().add(kMacroFormCategoriesFailed);
        } else {
            fill(result.list);
        }
        m_answered = true;
        if (done)
            done();
    });
}

void MacroForm::fill(const QJsonArray& rows)
{
    QJsonArray shown;
    QStringList names;
    // Index among the shown rows of the category set before through setCategoryId, -1 while none
    // matches; an id of 7 in the third row gives 2.
    int chosen = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        const std::optional<qint64> id = jsonInteger(row.value(QStringLiteral("id")));
        // A row that is not an object, has no integer id or has no string name ends the fill
        // before m_rows or the group change.
        if (!rows[i].isObject() || !id || !row.value(QStringLiteral("name")).isString()) {
            ddErr(kMacroFormCategoriesFailed, QStringLiteral("category %1 is not a category").arg(i));
            errAlert().add(kMacroFormCategoriesFailed);
            return;
        }
        // Id 0 means no category and never matches; only the first matching row is taken.
        if (*id == m_categoryId && m_categoryId != 0 && chosen < 0)
            chosen = int(shown.size());
        shown.append(row);
        names.append(row.value(QStringLiteral("name")).toString());
    }
    // Set together so a button at index i always picks the id of row i.
    m_rows = shown;
    m_group->setNames(names);
    // When no row matches, no button starts chosen, yet categoryId() still returns the id set
    // before.
    if (chosen >= 0)
        m_group->setChosen({chosen});
}

} // namespace zorvu::macro
