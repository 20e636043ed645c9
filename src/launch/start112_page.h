#pragma once

#include "core/settings/store_keys.h"
#include "launch/client_page_cards.h"
#include "launch/client_page_files.h"
#include "ui/page.h"

class QLineEdit;

namespace zorvu {

class SetRealmlistPage;

// The launch section of the 1.12.1 client: realm address, client path, default account,
// the fifteen client enhancements and the DXVK files. Every change is stored at once; the
// launch action reads them at its next start.
class Start112Page : public Page {
    Q_OBJECT
public:
    explicit Start112Page(QWidget* parent = nullptr);

    QString clientPath() const { return m_clientPath; }

    // The switch of an enhancement row (every row but the nameplate range).
    ToggleSwitch* enhancementSwitch(StoreKeys key) const { return m_switches.value(key); }

signals:
    // The VanillaMultiMonitorFix file work is done (tests wait for it).
    void monitorFixSettled();

private:
    void load();
    void set();
    void set112Plus();
    void remove112Plus();
    void refresh();

    void switchChanged(StoreKeys key, bool on);
    void monitorFixChanged(bool on);
    void nameplateEdited(const QString& text);

    QWidget* buildNameplateRow();

    QString m_clientPath;
    Enhancements m_plus;

    SetRealmlistPage* m_realm = nullptr;
    ExecutablePathCard* m_pathCard = nullptr;
    DefaultAccountCard* m_accountCard = nullptr;
    QLineEdit* m_nameplate = nullptr;
    DxvkCard* m_dxvk = nullptr;
    EnhancementSwitches m_switches;
};

} // namespace zorvu
