/*
 * Checks the key table against what stored settings depend on: the first 131 rows in one fixed
 * order, names and ids that never repeat, fixed ids for a sample of keys, and lookups by name and
 * by id that return the same row. It also checks cutWinTitle, which shortens a window title to
 * 1023 UTF-16 units without splitting a surrogate pair.
 */
#include "platform/key_table.h"
#include "platform/window_system.h"

#include <QSet>
#include <QTest>

using namespace zorvu;

namespace {

// The order the boss key's settings and the recorder rely on.
QStringList leadingNames()
{
    // Seven named keys lead the list, before the letters.
    QStringList names{"hyper", "superKey", "fnLock", "suspend", "resume", "sleep", "wakeUp"};
    for (char c = 'A'; c <= 'Z'; ++c)
        names << QStringLiteral("key") + QLatin1Char(c);
    // Digits run 1 to 9 and then 0, not 0 to 9.
    for (const char* digit : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"})
        names << QStringLiteral("digit") + QLatin1String(digit);
    names << QStringList{"enter", "escape", "backspace", "tab", "space", "add", "minus", "numberSign", "multiply",
                         "equal", "bracketLeft", "bracketRight", "backslash", "semicolon", "quote", "backquote",
                         "comma", "period", "slash", "capsLock"};
    for (int i = 1; i <= 12; ++i)
        names << QStringLiteral("f%1").arg(i);
    names << QStringList{"printScreen", "scrollLock", "pause", "insert", "home", "pageUp", "delete", "end",
                         "pageDown", "arrowRight", "arrowLeft", "arrowDown", "arrowUp", "numLock", "numpadDivide",
                         "numpadMultiply", "numpadSubtract", "numpadAdd", "numpadEnter"};
    // numpad1 to numpad9 come first; numpad0 opens the next list.
    for (int i = 1; i <= 9; ++i)
        names << QStringLiteral("numpad%1").arg(i);
    names << QStringList{"numpad0", "numpadDecimal", "intlBackslash", "contextMenu", "power", "numpadEqual"};
    // f13 to f24 follow the numpad block, apart from f1 to f12.
    for (int i = 13; i <= 24; ++i)
        names << QStringLiteral("f%1").arg(i);
    names << QStringList{"open", "help", "select", "again", "undo", "cut", "copy", "paste", "find", "audioVolumeMute"};
    return names;
}

} // namespace

class TestKeyTable : public QObject {
    Q_OBJECT

private slots:
    void leadingRowsKeepTheirOrder()
    {
        const QStringList expected = leadingNames();
        // 7 + 26 + 10 + 20 + 12 + 19 + 9 + 6 + 12 + 10 = 131, so a different count means the list
        // above changed.
        QCOMPARE(expected.size(), 131);
        QStringList actual;
        // Only the first 131 rows have a fixed order; rows after them may be added, up to the 240
        // checked below.
        for (const KeyRow& row : keyTable().first(131))
            actual << QString::fromLatin1(row.name);
        QCOMPARE(actual, expected);
        QVERIFY(keyTable().size() <= 240);
    }

    void namesAndIdsAreUnique()
    {
        QSet<QString> names;
        QSet<qint64> ids;
        for (const KeyRow& row : keyTable()) {
            // The row's name is the failure message, so a repeated name or id is named in the
            // output.
            QVERIFY2(!names.contains(QString::fromLatin1(row.name)), row.name);
            QVERIFY2(!ids.contains(row.id), row.name);
            names.insert(QString::fromLatin1(row.name));
            ids.insert(row.id);
        }
        // Each modifier must both exist and be flagged isModifier; a null row fails the check too.
        for (const char* modifier : {"fn", "meta", "metaLeft", "metaRight", "alt", "altLeft", "altRight", "control",
                                     "controlLeft", "controlRight", "shift", "shiftLeft", "shiftRight"}) {
            const KeyRow* row = keyByName(QString::fromLatin1(modifier));
            QVERIFY2(row && row->isModifier, modifier);
        }
    }

    // Stored settings hold these numbers: they must never change.
    void idsFollowTheStoredScheme_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("id");
        QTest::newRow("escape") << "escape" << qint64(4294967323);
        QTest::newRow("tab") << "tab" << qint64(0x100000009);
        QTest::newRow("enter") << "enter" << qint64(0x10000000D);
        QTest::newRow("down") << "arrowDown" << qint64(0x100000301);
        QTest::newRow("left") << "arrowLeft" << qint64(0x100000302);
        QTest::newRow("right") << "arrowRight" << qint64(0x100000303);
        QTest::newRow("up") << "arrowUp" << qint64(0x100000304);
        QTest::newRow("numpad enter") << "numpadEnter" << qint64(0x20000020D);
        // keyA and digit1 use the character's own code, as space uses 32.
        QTest::newRow("a") << "keyA" << qint64('a');
        QTest::newRow("digit 1") << "digit1" << qint64('1');
        QTest::newRow("space") << "space" << qint64(32);
        QTest::newRow("f5") << "f5" << qint64(0x100000805);
        QTest::newRow("numpad 7") << "numpad7" << qint64(0x200000237);
    }
    void idsFollowTheStoredScheme()
    {
        QFETCH(QString, name);
        QFETCH(qint64, id);
        const KeyRow* row = keyByName(name);
        QVERIFY(row);
        QCOMPARE(row->id, id);
        // keyById must return the very row pointer that keyByName gave, so each id leads back to
        // exactly one row.
        QCOMPARE(keyById(id), row);
    }

    void titlesAreCutToWhatTheBufferHolds_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("kept");
        // 1022 units leave room for exactly one more before the 1023 limit.
        const QString x1022(1022, QLatin1Char('x'));
        QTest::newRow("short") << "标题" << "标题";
        QTest::newRow("exactly 1023") << x1022 + "y" << x1022 + "y";
        QTest::newRow("2000") << QString(2000, QLatin1Char('z')) << QString(1023, QLatin1Char('z'));
        // The emoji is two UTF-16 units, at positions 1022 and 1023; keeping 1023 units would keep
        // only its first half, so the whole pair is dropped and 1022 units remain.
        QTest::newRow("pair across the cut") << x1022 + QStringLiteral("😀") << x1022;
    }
    void titlesAreCutToWhatTheBufferHolds()
    {
        QFETCH(QString, title);
        QFETCH(QString, kept);
        QCOMPARE(cutWinTitle(title), kept);
    }
};

QTEST_GUILESS_MAIN(TestKeyTable)
#include "tst_key_table.moc"
