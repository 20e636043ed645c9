#pragma once

// The pieces the add-on share publish and edit dialogs are built from, beside those of
// share_form.h: the backup choice with the add-on picker, and the category choice.

#include "sharing/share_form.h"

#include <QJsonArray>

#include <functional>

class QLabel;

namespace zorvu {

class ToggleButtonGroup;

namespace share2 {

class AddDialogTabBar;

// The rules of add-on shares.
QStringList addonShareRules();

// The backup choice of add-on shares: the two-tab add-on picker.
class AddonBackupChoice : public share::BackupChoice {
    Q_OBJECT
public:
    using BackupChoice::BackupChoice;
    // nullptr until a backup is chosen.
    AddDialogTabBar* picker() const { return m_picker; }

protected:
    void showPicker(const BackupRow& row, bool another, QVBoxLayout* layout) override;

private:
    AddDialogTabBar* m_picker = nullptr;
};

// "插件分类": a count line and one toggle per category of the service, in its order,
// several at once. The chosen ids keep the order of choosing.
class CategoryChoice : public QObject {
    Q_OBJECT
public:
    // Adds the section to `layout`.
    CategoryChoice(QVBoxLayout* layout, QObject* owner);

    // Fetches the categories (once per run, shared with the list pages). `shareCategories`:
    // an edit dialog's record's "category_list", whose categories start chosen; a record
    // without that list fails the step. Any failure is logged with "获取分类列表失败" shown;
    // for a publish dialog no category stays, for an edit dialog those read before the
    // failure do. `done` follows every answer.
    enum class For { Publish, Edit };
    void load(For use, const QJsonValue& shareCategories, std::function<void()> done);
    bool isAnswered() const { return m_answered; }

    // The ids of the chosen categories, in the order chosen.
    QList<qint64> chosenIds() const;
    int categoryCount() const { return int(m_rows.size()); }

    ToggleButtonGroup* group() const { return m_group; }
    QLabel* countLine() const { return m_count; }

private:
    void fill(For use, const QJsonArray& rows, const QJsonValue& shareCategories);
    void recount();

    ToggleButtonGroup* m_group;
    QLabel* m_count;
    QJsonArray m_rows;   // those shown, in the service's order
    bool m_answered = false;
    bool m_loading = false;
};

// Why the chosen categories cannot be published, or empty.
QString categoryProblem(const QList<qint64>& chosen);

// What an add-on share dialog holds of these pieces, and shows to its tests.
class AddonFormParts {
public:
    QLineEdit* titleEdit() const { return m_description.title; }
    QuillEdit* editor() const { return m_description.editor; }
    ComboBox* backupBox() const { return m_backups->box(); }
    // nullptr until a backup is chosen.
    AddDialogTabBar* contentPicker() const { return m_backups->picker(); }
    int chosenBackupId() const { return m_backups->backupId(); }
    ToggleButtonGroup* categoryGroup() const { return m_categories->group(); }
    QLabel* categoryCountLine() const { return m_categories->countLine(); }
    QList<qint64> chosenCategoryIds() const { return m_categories->chosenIds(); }

protected:
    share::DescriptionSection m_description;
    AddonBackupChoice* m_backups = nullptr;
    CategoryChoice* m_categories = nullptr;
};

} // namespace share2
} // namespace zorvu
