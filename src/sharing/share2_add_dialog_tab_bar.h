#pragma once

#include "core/net/storage_calls.h"

#include <QList>
#include <QWidget>

#include <array>

class QTabBar;
class QStackedWidget;

namespace zorvu {

class MultiSelectBox;

namespace share2 {

// An item of a backup's "info_list" as the add-on picker offers it: its position in the
// list and its name.
struct Country {
    int position = -1;
    QString name;
};

// What of one cloud backup goes into a shared add-on: add-on folders on one tab, texture
// folders on the other, each a searchable multi-select. The picker works on a backup row
// readied by prepareBackupRows: picking an option ticks its item ("checkbox" true) in the
// row, removing it unticks it, so a row chosen again shows its picks again. Nothing else of
// the backup (fonts, settings, macro caches) is offered. The tab labels count the ticks.
class AddDialogTabBar : public QWidget {
    Q_OBJECT
public:
    enum Tab { Addons = 0, Textures = 1 };

    explicit AddDialogTabBar(BackupRow row, QWidget* parent = nullptr);

    // The owner's redraw, with the row (maybe another backup's): options and picks are
    // taken from it again.
    void rebuild(BackupRow row);

    const BackupRow& row() const { return m_row; }
    QTabBar* tabBar() const { return m_tabBar; }
    QString tabText(Tab tab) const;
    MultiSelectBox* selector(Tab tab) const { return m_selectors[tab]; }
    // The options of a tab, and the picked ones, as of the last redraw.
    QList<Country> options(Tab tab) const { return m_options[tab]; }
    QList<Country> picked(Tab tab) const { return m_picked[tab]; }

private:
    // Recounts and relabels the tabs from the row.
    void init();
    void fillSelectors();
    void setTick(Tab tab, int option, bool on);

    BackupRow m_row;
    QTabBar* m_tabBar;
    QStackedWidget* m_pages;
    std::array<MultiSelectBox*, 2> m_selectors{};
    std::array<QList<Country>, 2> m_options;
    std::array<QList<Country>, 2> m_picked;
};

} // namespace share2
} // namespace zorvu
