#pragma once

#include "backup/recover_controller.h"
#include "ui/content_dialog.h"

#include <functional>

class QPushButton;

namespace zorvu {

class BackupGroupTable;
class CheckBox;

// Restores one cloud backup: the user picks the groups (and accounts) and whether the
// current content is archived first, then follows the run the restore engine carries out.
// The callback hears true once the restore completed, false when the dialog is cancelled
// ("取消" or Escape), and nothing once its owner has gone; the dialog going away with its
// owner cancels the run. Nothing is remembered between openings.
class RecoverDialog : public ContentDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(bool)>;

    RecoverDialog(QWidget* owner, Callback callback, QList<CompressClass> items, int clientVersionType);
    ~RecoverDialog() override;

    // Opens a new dialog over owner; it deletes itself once closed.
    static RecoverDialog* showFor(QWidget* owner, Callback callback, QList<CompressClass> items,
                                  int clientVersionType);

    RecoverController* controller() const { return m_controller; }
    BackupGroupTable* table() const { return m_table; }
    CheckBox* backupFirstTick() const { return m_backupFirst; }
    QPushButton* startButton() const;
    QPushButton* cancelButton() const;

    // "取消"; refused while the run swaps its targets in.
    void cancel();

    static constexpr int kWidth = 760;

protected:
    void escapePressed() override;

private:
    void refresh();
    void finish(bool restored);

    Callback m_callback;
    QPointer<QWidget> m_owner;
    RecoverController* m_controller;
    BackupGroupTable* m_table;
    CheckBox* m_backupFirst;
    bool m_answered = false;
};

} // namespace zorvu
