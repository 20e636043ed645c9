// Files replaced through the atomic-write helper are either the old file or the whole new
// one: under a file-size limit (a disk that fills up), with a disk that accepts bytes and
// keeps none, and through the settings store, the client-file writer and the packer.

#include "core/files/atomic_file.h"
#include "support/temp_home.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <latch>
#include <memory>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace zorvu;
using namespace zorvu::test;

namespace {

QByteArray readBack(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writePlain(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray oldContent(int size)
{
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += "old line of the file that must survive whole\n";
    return bytes.left(size);
}

int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The names in a folder, to see that no temporary file stayed behind.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Writes through a disk that misbehaves in the given way, for this test's files only.
class DiskBehaviour {
public:
    enum Kind { KeepsNothing, KeepsHalf, FullAfter100 };
    explicit DiskBehaviour(Kind kind)
    {
        files::setWriteFunction([kind](int fd, const void* data, size_t size) -> ssize_t {
            switch (kind) {
            case KeepsNothing:
                return ssize_t(size);
            case KeepsHalf:
                if (::write(fd, data, size / 2) < 0)
                    return -1;
                return ssize_t(size);
            case FullAfter100: {
                struct stat st;
                ::fstat(fd, &st);
                const qint64 room = 100 - st.st_size;
                if (room <= 0) {
                    errno = ENOSPC;
                    return -1;
                }
                return ::write(fd, data, std::min<size_t>(size, size_t(room)));
            }
            }
            return -1;
        });
    }
    ~DiskBehaviour() { files::setWriteFunction({}); }
};

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT

private slots:
    void replacesWholeKeepingModeAndLinks()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/a.cfg";
        QVERIFY(writePlain(path, oldContent(300)));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QString error;
        QVERIFY2(writeFileAtomically(path, "new", &error), qPrintable(error));
        QCOMPARE(readBack(path), QByteArray("new"));
        // An existing file keeps its mode; a mode asked for wins.
        QCOMPARE(modeOf(path), 0600);
        QVERIFY(writeFileAtomically(dir.path() + "/b", "x", &error, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QCOMPARE(modeOf(dir.path() + "/b"), 0640);
        // A link is replaced, its target untouched.
        const QString target = dir.path() + "/elsewhere.txt";
        QVERIFY(writePlain(target, "target"));
        QVERIFY(QFile::link(target, dir.path() + "/link"));
        QVERIFY(writeFileAtomically(dir.path() + "/link", "replaced", &error));
        QVERIFY(!QFileInfo(dir.path() + "/link").isSymLink());
        QCOMPARE(readBack(dir.path() + "/link"), QByteArray("replaced"));
        QCOMPARE(readBack(target), QByteArray("target"));
        QCOMPARE(namesIn(dir.path()), (QStringList{"a.cfg", "b", "elsewhere.txt", "link"}));
    }

    // Writers committing to one name at the same moment never replace each other's file,
    // nor one that was there: each takes the first free name of its list.
    void aCommitWithoutReplacingKeepsEveryFile()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/copy.tbz";
        QStringList names{path};
        for (int n = 2; n <= 6; ++n)
            names << dir.path() + QStringLiteral("/copy (%1).tbz").arg(n);
        QVERIFY(writePlain(path, "there before"));
        for (int round = 0; round < 20; ++round) {
            constexpr int kWriters = 4;
            std::latch ready(kWriters);
            QList<bool> committed(kWriters);
            std::vector<std::thread> writers;
            for (int i = 0; i < kWriters; ++i) {
                writers.emplace_back([&, i] {
                    AtomicFile file(path);
                    const bool written = file.open() && file.write(QByteArray::number(i)) == 1;
                    ready.arrive_and_wait();
                    committed[i] = written && file.commitWithoutReplacing(names);
                });
            }
            for (std::thread& writer : writers)
                writer.join();
            QCOMPARE(committed, QList<bool>(kWriters, true));
            QStringList contents;
            for (const QString& name : names.mid(1, kWriters))
                contents << readBack(name);
            contents.sort();
            QCOMPARE(contents, (QStringList{"0", "1", "2", "3"}));
            QCOMPARE(readBack(path), QByteArray("there before"));
            for (const QString& name : names.mid(1))
                QFile::remove(name);
        }
        // Every name taken: refused, the temporary file gone, nothing replaced.
        for (const QString& name : names)
            QVERIFY(writePlain(name, "taken"));
        AtomicFile late(path);
        QVERIFY(late.open() && late.write("late") == 4);
        QVERIFY(!late.commitWithoutReplacing(names));
        QVERIFY2(late.errorString().contains(QString::fromLocal8Bit(std::strerror(EEXIST))), qPrintable(late.errorString()));
        QCOMPARE(namesIn(dir.path()).size(), names.size());
        for (const QString& name : names)
            QCOMPARE(readBack(name), QByteArray("taken"));
    }

    void aDiskThatLosesBytesFailsTheWrite_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("accepts and keeps nothing") << int(DiskBehaviour::KeepsNothing) << QString::fromLocal8Bit(std::strerror(ENOSPC));
        QTest::newRow("accepts and keeps half") << int(DiskBehaviour::KeepsHalf) << QString::fromLocal8Bit(std::strerror(ENOSPC));
        QTest::newRow("full after 100 bytes") << int(DiskBehaviour::FullAfter100) << QString::fromLocal8Bit(std::strerror(ENOSPC));
    }

    void aDiskThatLosesBytesFailsTheWrite()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.path() + "/journal.json";
        const QByteArray before = oldContent(5000);
        QVERIFY(writePlain(path, before));
        QString error;
        bool ok;
        {
            DiskBehaviour disk(static_cast<DiskBehaviour::Kind>(kind));
            ok = writeFileAtomically(path, oldContent(8000).replace("old", "new"), &error);
        }
        QVERIFY(!ok);
        QVERIFY2(error.contains(path) && error.contains(reason), qPrintable(error));
        QCOMPARE(readBack(path), before);
        QCOMPARE(namesIn(dir.path()), QStringList{"journal.json"});

        // A streamed write is checked by its size on disk.
        {
            DiskBehaviour disk(static_cast<DiskBehaviour::Kind>(kind));
            AtomicFile file(path);
            QVERIFY(file.open());
            file.write(oldContent(8000));
            QVERIFY(!file.commit());
            QVERIFY(file.errorString().contains(reason));
        }
        QCOMPARE(readBack(path), before);
        QCOMPARE(namesIn(dir.path()), QStringList{"journal.json"});
    }

    // In a child whose writes a file-size limit cuts short, every writer reports the failure
    // and leaves the old file whole; with room it writes the new content.
    void writesCutShortByAFileSizeLimit_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("fits");
        for (const QString how : {"helper", "client", "settings", "pack"}) {
            QTest::newRow(qPrintable(how + ", cut short")) << how << qint64(4096) << false;
            QTest::newRow(qPrintable(how + ", room enough")) << how << qint64(1 << 20) << true;
        }
    }

    void writesCutShortByAFileSizeLimit()
    {
        QFETCH(QString, how);
        QFETCH(qint64, limit);
        QFETCH(bool, fits);
        TempHome home;
        QVERIFY(home.isValid());
        const QProcessEnvironment env = home.environment();
        QString path = home.path() + "/files/" + (how == "pack" ? "a.tbz" : "Config.wtf");
        if (how == "settings")
            path = env.value("XDG_DATA_HOME") + "/zorvu/settings.json";
        // Larger than the limit: only the new file is limited, never the old one.
        QByteArray before = how == "settings" ? QByteArray("{\n    \"kept\": \"" + oldContent(6000).replace('\n', ' ') + "\"\n}\n")
                                              : oldContent(6000);
        QVERIFY(writePlain(path, before));

        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(ZORVU_ATOMIC_WRITE_RUNNER), {how, path, QString::number(limit), "40000"});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString said = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        const QStringList leftNames = namesIn(QFileInfo(path).path());
        if (fits) {
            QCOMPARE(said, QStringLiteral("ok"));
            QVERIFY(readBack(path) != before);
        } else {
            QVERIFY2(said.startsWith("failed "), qPrintable(said));
            // The system's own reason, not a made-up one.
            if (how != "settings")
                QVERIFY2(said.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(said));
            QCOMPARE(readBack(path), before);
        }
        QCOMPARE(leftNames, QStringList{QFileInfo(path).fileName()});
    }

    // Only what a killed writer of an accepted target leaves is swept: not look-alikes, not
    // another target's temporary file, not a link or a folder of that shape.
    void sweepsOnlyTheWritersOwnTemporaryFiles()
    {
        QCOMPARE(atomicTempTarget(".settings.json.k3j9a0.tmp"), QStringLiteral("settings.json"));
        QCOMPARE(atomicTempTarget(".Zorvu备份 WTF 2026.tbz.0.tmp"), QStringLiteral("Zorvu备份 WTF 2026.tbz"));
        const QStringList lookAlikes{"settings.json", ".settings.json.bak", ".settings.json.ABC.tmp",
                                     ".settings.json..tmp", "settings.json.1x.tmp", ".settings.json.1x.tmp.old",
                                     ".settings.json.12345678901234.tmp", "..tmp", ".x.tmp"};
        for (const QString& name : lookAlikes)
            QVERIFY2(atomicTempTarget(name).isEmpty() || atomicTempTarget(name) != "settings.json", qPrintable(name));

        QTemporaryDir dir;
        QStringList keep = lookAlikes;
        keep << ".other.json.1x.tmp";
        for (const QString& name : keep)
            QVERIFY(writePlain(dir.path() + '/' + name, "x"));
        // What a writer killed before its rename leaves: its own name, as it made it.
        QString leftByKill;
        {
            AtomicFile file(dir.path() + "/settings.json");
            QVERIFY(file.open());
            for (const QString& name : namesIn(dir.path())) {
                if (!keep.contains(name))
                    leftByKill = name;
            }
        }
        QVERIFY(!leftByKill.isEmpty());
        QVERIFY(writePlain(dir.path() + '/' + leftByKill, "token"));
        const QString elsewhere = dir.path() + "/elsewhere";
        QVERIFY(writePlain(elsewhere, "target"));
        QVERIFY(QFile::link(elsewhere, dir.path() + "/.settings.json.link1.tmp"));
        QVERIFY(QDir().mkdir(dir.path() + "/.settings.json.dir1.tmp"));

        const int removed = removeStaleAtomicTemps(dir.path(), [](const QString& target) { return target == "settings.json"; });
        QCOMPARE(removed, 1);
        QStringList expected = keep;
        expected << ".settings.json.dir1.tmp" << ".settings.json.link1.tmp" << "elsewhere";
        expected.sort();
        QStringList left = namesIn(dir.path());
        left.sort();
        QCOMPARE(left, expected);
        QCOMPARE(readBack(elsewhere), QByteArray("target"));
    }

    // A second start sweeps while the first one may be writing: that write goes on and
    // lands whole.
    void sweepLeavesAWriteUnderWay()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/settings.json";
        AtomicFile file(path);
        QVERIFY(file.open());
        QCOMPARE(file.write("new"), qint64(3));
        QCOMPARE(removeStaleAtomicTemps(dir.path(), [](const QString&) { return true; }), 0);
        QCOMPARE(namesIn(dir.path()).size(), 1);
        QVERIFY2(file.commit(), qPrintable(file.errorString()));
        QCOMPARE(readBack(path), QByteArray("new"));
        QCOMPARE(namesIn(dir.path()), QStringList{"settings.json"});
    }

    // Other starts sweep the folder, each in a process of its own, while this one writes
    // over and over: no write fails because a sweep took its temporary file before the
    // writer had it locked, and no temporary file is left.
    void writesRaceOtherStartsSweeps()
    {
        constexpr int kSweepers = 3;
        constexpr int kWrites = 1000;
        QTemporaryDir dir;
        QTemporaryDir flags;
        QVERIFY(dir.isValid() && flags.isValid());
        const QString stop = flags.filePath("stop");
        std::vector<std::unique_ptr<QProcess>> sweepers;
        const auto stopSweepers = qScopeGuard([&] {
            QFile(stop).open(QIODevice::WriteOnly);
            for (const auto& sweeper : sweepers)
                sweeper->waitForFinished(30000);
        });
        for (int i = 0; i < kSweepers; ++i) {
            sweepers.push_back(std::make_unique<QProcess>());
            QProcess& sweeper = *sweepers.back();
            sweeper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            sweeper.start(QStringLiteral(ZORVU_ATOMIC_WRITE_RUNNER), {"sweep", dir.path(), stop});
            QVERIFY(sweeper.waitForReadyRead(20000));
            QCOMPARE(sweeper.readLine().trimmed(), QByteArray("sweeping"));
        }
        const QString path = dir.path() + "/settings.json";
        QStringList failures;
        for (int i = 0; i < kWrites; ++i) {
            QString error;
            if (!writeFileAtomically(path, QByteArray::number(i), &error))
                failures << QStringLiteral("write %1: %2").arg(i).arg(error);
        }
        QVERIFY(QFile(stop).open(QIODevice::WriteOnly));
        QByteArray swept;
        for (const auto& sweeper : sweepers) {
            QVERIFY(sweeper->waitForFinished(30000));
            QCOMPARE(sweeper->exitCode(), 0);
            swept += sweeper->readAllStandardOutput().trimmed() + ' ';
        }
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 of %2 writes failed (sweeps removed %3), first: %4")
                                                    .arg(failures.size()).arg(kWrites).arg(QString::fromLatin1(swept), failures.value(0))));
        QCOMPARE(readBack(path), QByteArray::number(kWrites - 1));
        QCOMPARE(namesIn(dir.path()), QStringList{"settings.json"});
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomic_file.moc"
