#pragma once

#include "launch/realm_list_editor.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zorvu {

class Flyout;

// An editable address box whose drop-down lists the standby entries, each with an edit
// (remark) and a delete icon.
class RealmAddressCombo : public QWidget {
    Q_OBJECT
public:
    explicit RealmAddressCombo(QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    void setEntries(const QStringList& entries);
    QStringList entries() const { return m_entries; }

    void openList();
    void closeList();
    bool isListOpen() const;
    // The list while it is open (its rows carry the object names realmEntry_<i>,
    // realmEntryEdit_<i> and realmEntryDelete_<i>).
    QWidget* listWidget() const;

signals:
    void entryChosen(const QString& entry);
    void editRequested(const QString& entry);
    void deleteRequested(const QString& entry);
    void submitted(const QString& text);

private:
    QLineEdit* m_edit;
    QPushButton* m_drop;
    Flyout* m_list;
    QStringList m_entries;
};

// The realm-address card of the client pages: the family's address, its standby list with
// remarks, and the change callback for a save that changed the address.
class SetRealmlistPage : public QWidget {
    Q_OBJECT
public:
    SetRealmlistPage(const RealmListFamily& family, std::function<void()> onChange, QWidget* parent = nullptr);

    // The documentation page the help link opens.
    static QString documentationAddress();

    // The settings button, or Save while editing.
    void pressActionButton();
    // The dialogs that act on one standby entry.
    void editRemark(const QString& entry);
    void confirmDelete(const QString& entry);

private:
    void save();
    void askToAdd();
    void refresh();

    RealmListEditor m_editor;
    std::function<void()> m_onChange;
    QLabel* m_display;
    QLineEdit* m_plainEdit;
    RealmAddressCombo* m_combo;
    QPushButton* m_action;
};

} // namespace zorvu
