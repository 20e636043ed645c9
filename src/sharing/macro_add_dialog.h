#pragma once

#include "sharing/macro_form.h"
#include "sharing/share_requests.h"
#include "sharing/share_publish_dialog.h"

class QLineEdit;

namespace zorvu {

class QuillEdit;
class ToggleButtonGroup;
struct ShareImageResult;

namespace macro {

// Publishes a macro share: one macro category, a title and a rich-text description whose
// code blocks hold the macro. Drawn at once; the category buttons come when the categories
// have answered. "发布宏" checks the title and the category, uploads the description's
// pictures and saves; onSuccess hears true once, after a save the service took, and never
// anything else.
class AddDialog : public share::SharePublishDialog {
    Q_OBJECT
public:
    AddDialog(QWidget* owner, OnSuccess onSuccess);

    // "发布宏".
    void publish() override;

    // The categories have answered.
    bool isLoaded() const { return m_form->isAnswered(); }
    // 0 until a category is chosen.
    qint64 categoryId() const { return m_form->categoryId(); }
    ToggleButtonGroup* categoryGroup() const { return m_form->categoryGroup(); }
    QLineEdit* titleEdit() const { return m_form->titleEdit(); }
    QuillEdit* editor() const { return m_form->editor(); }

private:
    void save(SaveReq record, const ShareImageResult& images);

    MacroForm* m_form;
};

} // namespace macro
} // namespace zorvu
