/*
 * File and folder pickers that do not block: each call opens a dialog and hands the chosen path or
 * paths to a callback, with an empty value when nothing was chosen. filePickers() returns the
 * system pickers, built on the toolkit's file dialog, unless setFilePickers has put other ones in
 * place. The base class gives fallbacks: multi-file opening goes through single-file opening, and
 * saving answers empty at once.
 */
#include "ui/file_pickers.h"

#include <QFileDialog>

namespace zorvu {

namespace {

// A group labelled Images with the extensions png and jpg gives "Images (*.png *.jpg)".
QString nameFilter(const FileTypeGroup& group)
{
    QStringList patterns;
    for (const QString& extension : group.extensions)
        patterns << QStringLiteral("*.") + extension;
    return QStringLiteral("%1 (%2)").arg(group.label, patterns.join(u' '));
}

class SystemPickers final : public FilePickers {
public:
    void openFile(QWidget* parent, const FileTypeGroup& group, PickHandler done) override
    {
        auto* dialog = new QFileDialog(parent);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(nameFilter(group));
        run(dialog, std::move(done));
    }

    void openFiles(QWidget* parent, const FileTypeGroup& group, MultiPickHandler done) override
    {
        auto* dialog = new QFileDialog(parent);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setNameFilter(nameFilter(group));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The shared flag lets finished, which comes after filesSelected, answer with an empty
        // list only when no files were selected, so a cancel is reported too and a choice is not
        // reported twice.
        auto answered = std::make_shared<bool>(false);
        QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [done, answered](const QStringList& paths) {
            *answered = true;
            done(paths);
        });
        QObject::connect(dialog, &QDialog::finished, dialog, [done, answered](int) {
            if (!*answered)
                done({});
        });
        dialog->open();
    }

    void openFolder(QWidget* parent, const QString& title, PickHandler done) override
    {
        auto* dialog = new QFileDialog(parent, title);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        run(dialog, std::move(done));
    }

    void saveFile(QWidget* parent, const QString& suggestedName, const FileTypeGroup& group, PickHandler done) override
    {
        auto* dialog = new QFileDialog(parent);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilter(nameFilter(group));
        // The first extension is added to a name typed without one.
        if (!group.extensions.isEmpty())
            dialog->setDefaultSuffix(group.extensions.first());
        dialog->selectFile(suggestedName);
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

// The pickers put in place by setFilePickers, not owned here; null selects the system ones.
FilePickers* g_pickers = nullptr;

} // namespace

void FilePickers::openFiles(QWidget* parent, const FileTypeGroup& group, MultiPickHandler done)
{
    // The fallback picks one file through openFile and wraps it in a one-element list; a cancel
    // gives an empty list.
    openFile(parent, group, [done = std::move(done)](const QString& path) {
        done(path.isEmpty() ? QStringList() : QStringList{path});
    });
}

void FilePickers::saveFile(QWidget*, const QString&, const FileTypeGroup&, PickHandler done)
{
    // The fallback answers at once, as a cancelled dialog would.
    done(QString());
}

FilePickers& filePickers()
{
    static SystemPickers system;
    // The system pickers are created on first use and serve whenever no other pickers are set.
    return g_pickers ? *g_pickers : system;
}

void setFilePickers(FilePickers* pickers)
{
    g_pickers = pickers;
}

} // namespace zorvu
