#pragma once

#include "core/settings/store_keys.h"
#include "launch/client_page_cards.h"
#include "launch/client_page_files.h"
#include "ui/page.h"

namespace zorvu {

class DropDownButton;

// The launch section of the 1.12.1 client on the community realm: which of the realm's two
// logon servers to use, the client path, eleven enhancements and the DXVK files.
class Start112TurtlePage : public Page {
    Q_OBJECT
public:
    explicit Start112TurtlePage(QWidget* parent = nullptr);

    QString serverAddress() const { return m_serverAddress; }
    ToggleSwitch* enhancementSwitch(StoreKeys key) const { return m_switches.value(key); }
    DropDownButton* serverButton() const { return m_serverButton; }

    // A server of the drop-down: the Asia host (index 0) or the Europe host (1).
    void chooseServer(int index);

    static QString asiaLabel();
    static QString europeLabel();

private:
    void load();
    void set();
    void set112Plus();
    void remove112Plus();
    void refresh();

    QString m_serverAddress;
    QString m_clientPath;
    Enhancements m_plus;

    DropDownButton* m_serverButton = nullptr;
    ExecutablePathCard* m_pathCard = nullptr;
    DxvkCard* m_dxvk = nullptr;
    EnhancementSwitches m_switches;
};

} // namespace zorvu
