#pragma once

#include "core/settings/store_keys.h"
#include "launch/client_page_cards.h"
#include "launch/client_page_files.h"
#include "ui/page.h"

namespace zorvu {

class SetRealmlistPage;

// The launch section of a realm-list client of the level-70 or level-80 family (2.4.3,
// 3.3.5): realm address, client path, default account and the client enhancements. Every
// change is stored at once; the launch reads the settings at its next start. The page
// starts nothing itself.
class RealmListClientPage : public Page {
    Q_OBJECT
public:
    enum class Release { V243, V335 };

    Release release() const { return m_release; }
    QString clientPath() const { return m_clientPath; }
    QString account() const;
    // The switch of an enhancement row.
    ToggleSwitch* enhancementSwitch(StoreKeys key) const { return m_switches.value(key); }
    // The enhancement settings in the order the page shows them.
    static QList<StoreKeys> screenOrder(Release release);

protected:
    explicit RealmListClientPage(Release release, QWidget* parent = nullptr);

private:
    struct Texts;

    void load();
    void set();
    void setPlus();
    void removePlus();
    void refresh();

    const Release m_release;
    const Texts& m_texts;
    QString m_clientPath;
    Enhancements m_plus;

    SetRealmlistPage* m_realm = nullptr;
    ExecutablePathCard* m_pathCard = nullptr;
    DefaultAccountCard* m_accountCard = nullptr;
    EnhancementSwitches m_switches;
};

class Start243Page : public RealmListClientPage {
    Q_OBJECT
public:
    explicit Start243Page(QWidget* parent = nullptr) : RealmListClientPage(Release::V243, parent) {}
};

class Start335Page : public RealmListClientPage {
    Q_OBJECT
public:
    explicit Start335Page(QWidget* parent = nullptr) : RealmListClientPage(Release::V335, parent) {}
};

} // namespace zorvu
