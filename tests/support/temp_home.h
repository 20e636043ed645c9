#pragma once

// A fresh HOME, XDG_RUNTIME_DIR and TMPDIR for a child process, so a started program or tool
// never touches the test's own settings, sockets or temporary files.

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace zorvu::test {

class TempHome {
public:
    TempHome();

    bool isValid() const;
    QString path() const; // root holding the folders below
    QString home() const;
    QString runtimeDir() const; // 0700
    QString tmpDir() const;     // 0700

    // base with HOME, XDG_* and TMPDIR pointing into this tree.
    QProcessEnvironment environment(
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

private:
    QTemporaryDir m_root;
    bool m_valid = false;
};

} // namespace zorvu::test
