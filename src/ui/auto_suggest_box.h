#pragma once

#include "ui/text_box.h"

#include <QList>
#include <QVariant>

class QListWidget;

namespace zorvu {

// One offer of an auto-suggest box: what choosing it hands back and the text shown.
struct SuggestItem {
    QVariant value;
    QString label;
};

// Which items a typed text offers, as indexes in list order: the text is trimmed; an empty
// result offers every item, else the items whose label contains it, both lower-cased.
QList<int> filterSuggestions(const QList<SuggestItem>& items, const QString& typed);

// A text box that offers matching items below itself while the user types. Choosing an
// offer puts its label in the box and reports its value; moving through the offers with the
// keys or the pointer reports the item under focus.
class AutoSuggestBox : public TextBox {
    Q_OBJECT
public:
    explicit AutoSuggestBox(QWidget* parent = nullptr);
    ~AutoSuggestBox() override;

    void setItems(const QList<SuggestItem>& items);
    const QList<SuggestItem>& items() const { return m_items; }

    // The offers for the text in the box now.
    QList<SuggestItem> suggestions() const;
    // Opens the offer list for the current text (it opens by itself on typing).
    void showSuggestions();
    void hideSuggestions();
    bool suggestionsVisible() const;
    QListWidget* suggestionList() const { return m_list; }

    // Chooses the offer at `row` of the list shown now, as a click would.
    void chooseSuggestion(int row);

signals:
    void chosen(const QVariant& value);
    void itemFocused(const QVariant& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refill();
    QList<SuggestItem> m_items;
    QList<int> m_shown;
    QListWidget* m_list;
};

} // namespace zorvu
