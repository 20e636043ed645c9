#pragma once

// The sections the macro share publish and edit dialogs have in common, so both read and
// behave alike.

#include "sharing/share_form.h"

#include <QJsonArray>
#include <QObject>
#include <QStringList>

#include <functional>

class QLineEdit;
class QScrollArea;

namespace zorvu {

class QuillEdit;
class ToggleButtonGroup;

namespace macro {

// The rules of macro shares, as the publish and edit dialogs show them.
QStringList macroShareRules();

// "宏分类" (one button per macro category of the service, in its order: a single choice that
// cannot be cleared once made), "发布规范" with the macro rules, and "宏介绍" with the title
// box and the description editor.
class MacroForm : public QObject {
    Q_OBJECT
public:
    // The panel of both dialogs: the editor's width, its margins and the scroll bar.
    static constexpr int kDialogWidth = 880;
    static constexpr int kEditorWidth = 800;
    static constexpr int kEditorHeight = 600;

    // The sections in a scrolling body (`area()`, named `areaName`), which the dialog places.
    MacroForm(const QString& areaName, QObject* owner);

    QScrollArea* area() const { return m_area; }

    // Fetches the categories (once per run, shared with the list page); the button of
    // categoryId() starts chosen. A failed request, or a list holding anything but
    // categories, is logged and shows "获取分类列表失败" and leaves no buttons: a list shown in
    // part would let the position of a button pick another category. `done` follows every
    // answer.
    void loadCategories(std::function<void()> done);
    bool isAnswered() const { return m_answered; }

    // The category sent: the one set before (0 for none) until a button is chosen.
    qint64 categoryId() const { return m_categoryId; }
    void setCategoryId(qint64 id) { m_categoryId = id; }

    ToggleButtonGroup* categoryGroup() const { return m_group; }
    QLineEdit* titleEdit() const { return m_description.title; }
    QuillEdit* editor() const { return m_description.editor; }

private:
    void fill(const QJsonArray& rows);

    QScrollArea* m_area;
    ToggleButtonGroup* m_group;
    share::DescriptionSection m_description;
    QJsonArray m_rows;   // the categories shown, in the service's order
    qint64 m_categoryId = 0;
    bool m_answered = false;
};

} // namespace macro
} // namespace zorvu
