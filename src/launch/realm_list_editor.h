#pragma once

#include "core/settings/store_keys.h"

#include <QString>
#include <QStringList>

namespace zorvu {

// Which family's realm address an editor keeps. The three families share every rule and
// differ only in their settings and a few texts.
class RealmListFamily {
public:
    enum class Level { L60, L70, L80 };

    static RealmListFamily level60();
    static RealmListFamily level70();
    static RealmListFamily level80();

    Level level() const { return m_level; }
    StoreKeys addressKey() const { return m_addressKey; }
    StoreKeys standbyListKey() const { return m_listKey; }
    // The help under the title, one line each; empty: no help.
    QStringList helpLines() const;
    // Buttons of the delete question.
    QString deleteConfirmText() const;
    QString deleteCancelText() const;

private:
    RealmListFamily(Level level, StoreKeys addressKey, StoreKeys listKey)
        : m_level(level), m_addressKey(addressKey), m_listKey(listKey) {}

    Level m_level;
    StoreKeys m_addressKey;
    StoreKeys m_listKey;
};

// A realm address as typed or kept in the standby list, cleaned: without a leading
// "(remark)", blanks, line ends, the realmlist command word in its four usual spellings and
// quotes.
QString _removeRemark(const QString& text);

// The remark of a standby entry: the text between its leading "(" and the first ")";
// empty when it has none.
QString remarkOfEntry(const QString& entry);
// "(remark) address". A ")" would end the remark early and push the rest of it into the
// address, so it is dropped from the remark.
QString entryWithRemark(const QString& remark, const QString& entry);

// What the realm-address card does, without its widgets. Every store goes through
// `Store` at once.
class RealmListEditor {
public:
    explicit RealmListEditor(const RealmListFamily& family);

    const RealmListFamily& family() const { return m_family; }

    // Reads the address and the standby list of the family.
    void load();

    QString address() const { return m_address; }
    QStringList standbyList() const { return m_list; }
    bool isEditing() const { return m_editing; }

    // The settings button: remembers the address to compare on save.
    void beginEditing();
    // Typed text (the plain box) or submitted text (the combo box).
    void setTypedAddress(const QString& text);
    // An entry picked from the list: its address without the remark.
    void chooseEntry(const QString& entry);

    struct SaveOutcome {
        bool changed = false;  // the owner's change callback is due
        bool askToAdd = false; // no standby entry holds the address yet
    };
    SaveOutcome save();
    // "Yes" to the add-to-list question.
    void addAddressToList();

    // Gives the first entry equal to `entry` the remark; false when there is none.
    bool applyRemark(const QString& entry, const QString& remark);
    // Removes the first entry equal to `entry`; when it was the address itself, the first
    // remaining entry takes its place.
    void deleteEntry(const QString& entry);

private:
    void store();

    RealmListFamily m_family;
    QString m_address;
    QStringList m_list;
    QString m_before;
    bool m_editing = false;
};

} // namespace zorvu
