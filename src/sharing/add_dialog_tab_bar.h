#pragma once

#include "core/net/storage_calls.h"

#include <QList>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace zorvu {

class CheckBox;
class ChoiceRadioButton;

namespace share {

// What of one cloud backup goes into a shared configuration: add-on folders, one
// character's settings, texture folders and fonts, one tab each. The picker works on a
// backup row readied by prepareBackupRows: ticks go into the items' "checkbox" and the
// tabs' "全选" into the row's flags, in place, so a row chosen again shows its ticks again.
// Account-level settings and macro caches (kinds 2 and 6) are not offered.
class AddDialogTabBar : public QWidget {
    Q_OBJECT
public:
    // Runs after every tick, "全选" and character choice, with the row and the character
    // id (0: none, or whatever the owner gave until the user chooses).
    using OnChange = std::function<void(const BackupRow& row, int characterId)>;
    enum Tab { Addons = 0, Wtf = 1, Textures = 2, Fonts = 3 };

    AddDialogTabBar(BackupRow row, OnChange onChange, int characterId, QWidget* parent = nullptr);

    // The owner's redraw: the row (maybe another backup's) and the character id are taken
    // again, the row recounted and every line rebuilt.
    void rebuild(BackupRow row, int characterId);

    const BackupRow& row() const { return m_row; }
    int characterId() const { return m_characterId; }

    QTabBar* tabBar() const { return m_tabBar; }
    QString tabText(Tab tab) const;
    // Tabs Addons, Textures and Fonts: the "全选" box and one tick per item, in list order,
    // each beside a label with the item's name (elided; its accessible name is the full
    // name). Tab Wtf: one radio button per character.
    CheckBox* allBox(Tab tab) const;
    QList<CheckBox*> ticks(Tab tab) const;
    QList<QLabel*> names(Tab tab) const;
    QList<ChoiceRadioButton*> characters() const;

private:
    struct Line {
        int item = -1;   // position in "info_list"
        CheckBox* tick = nullptr;
        QLabel* name = nullptr;
    };
    struct Character {
        int id = 0;
        ChoiceRadioButton* button = nullptr;
    };

    void init();
    void buildLines();
    void refresh();
    void changed();
    void setTick(int item, bool on);
    void setAll(Tab tab, bool on);
    void choose(int id);

    BackupRow m_row;
    OnChange m_onChange;
    int m_characterId = 0;

    QTabBar* m_tabBar;
    QStackedWidget* m_pages;
    std::array<CheckBox*, 4> m_all{};
    std::array<QVBoxLayout*, 4> m_lists{};
    std::array<QList<Line>, 4> m_lines;
    QList<Character> m_characters;
};

} // namespace share
} // namespace zorvu
