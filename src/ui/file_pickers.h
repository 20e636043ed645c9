#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace zorvu {

// A named filter of the open-file picker ("客户端" with "exe").
struct FileTypeGroup {
    QString label;
    QStringList extensions; // without the dot
};

// Receives the chosen path, or an empty text when the pick was cancelled.
using PickHandler = std::function<void(const QString& path)>;
// Receives the chosen paths in the order picked; empty when the pick was cancelled.
using MultiPickHandler = std::function<void(const QStringList& paths)>;

// The file and folder pickers the pages open. They never block: the answer comes through
// the handler, and never after `parent` is gone. Tests replace them to answer without a
// native dialog.
class FilePickers {
public:
    virtual ~FilePickers() = default;
    virtual void openFile(QWidget* parent, const FileTypeGroup& group, PickHandler done) = 0;
    virtual void openFolder(QWidget* parent, const QString& title, PickHandler done) = 0;
    // Several files at once. Pickers that offer no such pick answer with one file.
    virtual void openFiles(QWidget* parent, const FileTypeGroup& group, MultiPickHandler done);
    // Where to save a file, starting from `suggestedName`; the system's dialog asks before
    // replacing a file. Pickers that offer no save answer as cancelled.
    virtual void saveFile(QWidget* parent, const QString& suggestedName, const FileTypeGroup& group, PickHandler done);
};

// The pickers in use: the system's dialogs unless replaced.
FilePickers& filePickers();
// Not owned; nullptr puts the system's dialogs back.
void setFilePickers(FilePickers* pickers);

} // namespace zorvu
