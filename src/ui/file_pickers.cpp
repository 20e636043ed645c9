#include "ui/file_pickers.h"

#include <QFileDialog>

namespace zorvu {

namespace {

class SystemPickers final : public FilePickers {
public:
    void openFile(QWidget* parent, const FileTypeGroup& group, PickHandler done) override
    {
        QStringList patterns;
        for (const QString& extension : group.extensions)
            patterns << QStringLiteral("*.") + extension;
        auto* dialog = new QFileDialog(parent);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(group.label, patterns.join(u' ')));
        run(dialog, std::move(done));
    }

    void openFolder(QWidget* parent, const QString& title, PickHandler done) override
    {
        auto* dialog = new QFileDialog(parent, title);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        run(dialog, std::move(done));
    }

private:
    // open() rather than exec(): no nested event loop under the page. The dialog is the
    // page's child, so a page that goes away takes the pending answer with it.
    static void run(QFileDialog* dialog, PickHandler done)
    {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto answered = std::make_shared<bool>(false);
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
            *answered = true;
            done(path);
        });
        QObject::connect(dialog, &QDialog::finished, dialog, [done, answered](int) {
            if (!*answered)
                done(QString());
        });
        dialog->open();
    }
};

FilePickers* g_pickers = nullptr;

} // namespace

FilePickers& filePickers()
{
    static SystemPickers system;
    return g_pickers ? *g_pickers : system;
}

void setFilePickers(FilePickers* pickers)
{
    g_pickers = pickers;
}

} // namespace zorvu
