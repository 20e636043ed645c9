#pragma once

#include "backup/upload_controller.h"
#include "ui/content_dialog.h"

#include <functional>

class QLabel;
class QPushButton;

namespace zorvu {

class InfoBar;

class BackupGroupTable;

// Makes one cloud backup: the user picks the content groups (and accounts), sees sizes and
// the total, and starts the run that UploadController carries out. The callback hears true
// once the record is saved, false when the dialog is cancelled (button or Escape). When its
// owner goes away the run stops the same way, without a word.
class UploadDialog : public ContentDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(bool)>;

    UploadDialog(QWidget* owner, Callback callback, UploadContent content);
    ~UploadDialog() override;

    // Opens a new dialog over owner; it deletes itself once closed.
    static UploadDialog* showFor(QWidget* owner, Callback callback, UploadContent content);

    UploadController* controller() const { return m_controller; }
    BackupGroupTable* table() const { return m_table; }
    QLabel* totalLabel() const { return m_total; }
    QPushButton* startButton() const;
    QPushButton* cancelButton() const;

    // "取消".
    void cancel();

    // The closable success bar a saved backup leaves, at the top centre of the window that
    // holds `owner`, with the program's other notices: over the page it would hide the
    // title of the card the player just used.
    static InfoBar* showUploadedBar(QWidget* owner);

    static constexpr int kWidth = 760;

protected:
    void escapePressed() override;

private:
    void refresh();
    void finish(bool saved);

    Callback m_callback;
    QPointer<QWidget> m_owner;
    UploadController* m_controller;
    BackupGroupTable* m_table;
    QLabel* m_total;
    bool m_answered = false;
};

} // namespace zorvu
