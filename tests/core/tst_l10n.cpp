/*
 * Checks the localized string tables against a TSV file that this test parses on its own, and
 * checks which table a locale selects. readStringsTsv turns the TSV into Rows, unescaping the two
 * translation cells, and the data-driven tests compare each key's text from S::load for Chinese,
 * English and French locales. Slots run in declaration order, so the first one sees current()
 * before any load, with the system locale forced to Chinese in main. Other slots cover fallback
 * for unsupported locales, the supported-locale list, and four threads calling current() while the
 * main thread keeps switching languages.
 */
#include "core/l10n/l10n.h"
#include "support/test_main.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtTest/QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace zorvu;

namespace {

// One data row of the TSV: the raw key cell plus both translations after unescape().
struct Row {
    QString key;
    QString zh;
    QString en;
};

QString unescape(const QString& cell)
{
    QString out;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] == u'\\' && i + 1 < cell.size()) {
            const QChar next = cell[++i];
            out += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        } else {
            out += cell[i];
        }
    }
    return out;
}

// Read independently of the generator, so a generator fault shows as a mismatch.
std::vector<Row> readStringsTsv(QString* error)
{
    // The path comes from the ZORVU_STRINGS_TSV macro; a failed open reports through *error, so
    // callers must pass a non-null pointer, and yields no rows.
    QFile file(QStringLiteral(ZORVU_STRINGS_TSV));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    // The whole file is decoded as UTF-8 and split on LF only; a trailing CR is chopped below, so
    // CRLF files parse the same.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    std::vector<Row> rows;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Blank lines, including the empty piece after a final newline, are skipped rather than
        // treated as short rows.
        if (line.isEmpty())
            continue;
        const QStringList cells = line.split(u'\t');
        // Any row without exactly three tab-separated cells aborts the whole read: the caller gets
        // an empty vector and the message, never a partial list. A raw tab inside a translation
        // therefore shows up here as an extra column.
        if (cells.size() != 3) {
            *error = QStringLiteral("line %1 has %2 columns").arg(i + 1).arg(cells.size());
            return {};
        }
        rows.push_back({cells[0], unescape(cells[1]), unescape(cells[2])});
    }
    return rows;
}

} // namespace

// Slots run in declaration order, which the first slot relies on; every later slot loads the
// language it needs before checking, so their relative order does not matter.
class TestL10n : public QObject {
    Q_OBJECT

private slots:
    // Must run first: nothing has been loaded yet.
    void currentBeforeLoadFollowsSystemLocale();

    void tablesHoldEveryKey_data();
    void tablesHoldEveryKey();
    void keysFollowTheTsv();
    void loadPicksTableByLanguage_data();
    void loadPicksTableByLanguage();
    void earlierInstanceKeepsItsLanguage();
    void isSupported_data();
    void isSupported();
    void supportedLocalesEnglishFirst();
    void readersOnOtherThreadsDuringLoads();
};

void TestL10n::currentBeforeLoadFollowsSystemLocale()
{
    // main() made the system locale Chinese, so an English fallback would show.
    QVERIFY2(QLocale::system().language() == QLocale::Chinese,
             qPrintable(QLocale::system().name()));
    QCOMPARE(S::current().language(), QStringLiteral("zh"));
    QCOMPARE(S::current().ERA_NAME(), QStringLiteral("经典怀旧服"));
}

void TestL10n::tablesHoldEveryKey_data()
{
    // One row per TSV key, named after the key, so a failure points at the exact string.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");
    QString error;
    const std::vector<Row> rows = readStringsTsv(&error);
    // A failed check here aborts the data function, so a read error fails the test instead of
    // silently producing no rows; the empty check catches a file holding only a header.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!rows.empty());
    for (const Row& row : rows)
        QTest::newRow(qPrintable(row.key)) << row.key << row.zh << row.en;
}

void TestL10n::tablesHoldEveryKey()
{
    QFETCH(QString, key);
    QFETCH(QString, zh);
    QFETCH(QString, en);
    // Whitespace-only translations fail even if the table holds the same text.
    QVERIFY(!zh.trimmed().isEmpty());
    QVERIFY(!en.trimmed().isEmpty());

    // message() goes through the named accessor, so this checks each accessor's row.
    QCOMPARE(S::load(QLocale(QLocale::Chinese, QLocale::China)).message(key), zh);
    QCOMPARE(S::load(QLocale(QLocale::English, QLocale::UnitedStates)).message(key), en);
    // French has no table of its own and is expected to get the English text.
    QCOMPARE(S::load(QLocale(QLocale::French, QLocale::France)).message(key), en);
}

void TestL10n::keysFollowTheTsv()
{
    QString error;
    const std::vector<Row> rows = readStringsTsv(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList tsvKeys;
    for (const Row& row : rows)
        tsvKeys << row.key;
    // QStringList comparison is order-sensitive, so the key list must match the TSV's row order,
    // not only its set of keys.
    QCOMPARE(S::keys(), tsvKeys);

    const S& s = S::load(QLocale(QLocale::English));
    // Unknown keys must give a null QString, not an empty one; a lower-case spelling of the
    // ERA_NAME accessor's name and the empty key are expected to be unknown too.
    QVERIFY(s.message(u"NoSuchKey").isNull());
    QVERIFY(s.message(u"era_name").isNull());
    QVERIFY(s.message(u"").isNull());
}

void TestL10n::loadPicksTableByLanguage_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("eraName");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("consoleHint");

    const QString zhHint = QStringLiteral("如果使用中遇到问题，点击右侧的COPY，复制到文本中，然后到问答社区提问");
    const QString enHint = QStringLiteral("Having issues while playing? Click COPY on the right, paste into a "
                                          "text document, then ask in the Q&A community");
    // Every Chinese locale, whatever its territory or script, expects the zh values; every other
    // locale, including C, expects en.
    const auto zh = [&](const char* name, const QLocale& locale) {
        QTest::newRow(name) << locale << "zh" << "经典怀旧服" << "关闭" << "开启" << zhHint;
    };
    const auto en = [&](const char* name, const QLocale& locale) {
        QTest::newRow(name) << locale << "en" << "Classic Vanilla" << "Disable" << "Enable" << enHint;
    };
    zh("zh_CN", QLocale(QLocale::Chinese, QLocale::China));
    zh("zh_TW", QLocale(QLocale::Chinese, QLocale::Taiwan));
    zh("zh_Hant_HK", QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::HongKong));
    // A locale that QLocale builds by parsing a name string, to check it lands on the same table
    // as the enum-built ones.
    zh("zh by name", QLocale(QStringLiteral("zh_CN")));
    en("en_US", QLocale(QLocale::English, QLocale::UnitedStates));
    en("en_GB", QLocale(QLocale::English, QLocale::UnitedKingdom));
    en("fr", QLocale(QLocale::French));
    en("de_DE", QLocale(QLocale::German, QLocale::Germany));
    en("C", QLocale::c());
}

void TestL10n::loadPicksTableByLanguage()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, language);
    QFETCH(QString, eraName);
    QFETCH(QString, close);
    QFETCH(QString, open);
    QFETCH(QString, consoleHint);

    // Start from the other language so a load that changes nothing shows.
    S::load(QLocale(language == u"zh" ? QLocale::English : QLocale::Chinese));

    // The returned reference must be the very object current() hands out afterwards.
    const S& loaded = S::load(locale);
    QCOMPARE(&S::current(), &loaded);
    QCOMPARE(S::current().language(), language);
    QCOMPARE(S::current().ERA_NAME(), eraName);
    QCOMPARE(S::current().Close(), close);
    QCOMPARE(S::current().Open(), open);
    QCOMPARE(S::current().VELMO_PROXY_CONSOLE_DES(), consoleHint);
}

void TestL10n::earlierInstanceKeepsItsLanguage()
{
    // Holding the zh reference across the en load checks that a later load leaves the earlier
    // instance usable and still answering in Chinese while current() moves to English.
    const S& zh = S::load(QLocale(QLocale::Chinese, QLocale::China));
    const S& en = S::load(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(zh.Close(), QStringLiteral("关闭"));
    QCOMPARE(en.Close(), QStringLiteral("Disable"));
    QCOMPARE(S::current().Close(), QStringLiteral("Disable"));
    QCOMPARE(en.ServerAddress_des(), QStringLiteral("Don't know how to find server address?"));
}

void TestL10n::isSupported_data()
{
    // Only the language decides: Chinese in Latin script with no territory is supported, while
    // French in China, Japanese and C are not.
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("supported");
    QTest::newRow("en") << QLocale(QLocale::English) << true;
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << true;
    QTest::newRow("zh_CN") << QLocale(QLocale::Chinese, QLocale::China) << true;
    QTest::newRow("zh_TW") << QLocale(QLocale::Chinese, QLocale::Taiwan) << true;
    QTest::newRow("zh_Hant_HK")
        << QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::HongKong) << true;
    QTest::newRow("zh_Latn")
        << QLocale(QLocale::Chinese, QLocale::LatinScript, QLocale::AnyTerritory) << true;
    QTest::newRow("fr") << QLocale(QLocale::French) << false;
    QTest::newRow("fr_CN") << QLocale(QLocale::French, QLocale::China) << false;
    QTest::newRow("ja") << QLocale(QLocale::Japanese, QLocale::Japan) << false;
    QTest::newRow("C") << QLocale::c() << false;
}

void TestL10n::isSupported()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, supported);
    QCOMPARE(AppLocalizationDelegate::isSupported(locale), supported);
}

void TestL10n::supportedLocalesEnglishFirst()
{
    const QList<QLocale> locales = AppLocalizationDelegate::supportedLocales();
    // Exactly two locales, English before Chinese; only languages are compared, so territory and
    // script are not checked.
    QCOMPARE(locales.size(), 2);
    QCOMPARE(locales[0].language(), QLocale::English);
    QCOMPARE(locales[1].language(), QLocale::Chinese);
}

void TestL10n::readersOnOtherThreadsDuringLoads()
{
    // Each reader compares an instance's ERA_NAME with the text expected for that same instance's
    // language(), so an instance whose name and language disagree while a load runs counts as a
    // mismatch.
    const QString zhEra = QStringLiteral("经典怀旧服");
    const QString enEra = QStringLiteral("Classic Vanilla");
    std::atomic<bool> stop{false};
    QAtomicInt mismatches;
    QAtomicInt reads;

    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        // The lambda captures locals by reference; every thread is joined below before they go out
        // of scope.
        readers.emplace_back([&] {
            while (!stop.load()) {
                const S& s = S::current();
                const QString era = s.ERA_NAME();
                if (era != (s.language() == u"zh" ? zhEra : enEra))
                    mismatches.ref();
                reads.ref();
            }
        });
    }
    // Keep loading until the readers have done plenty of reads, so they overlap loads.
    const QLocale zh(QLocale::Chinese, QLocale::China);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    QElapsedTimer timer;
    timer.start();
    // Loads en when i is even and zh when it is odd, until the readers have done 200000 reads or
    // 10 s pass; the read-count check after the join turns a time-out into a failure.
    for (int i = 0; reads.loadRelaxed() < 200000 && timer.elapsed() < 10000; ++i)
        S::load(i % 2 ? zh : en);
    // Readers only leave their loop once stop is set, so this must come before the joins.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    QVERIFY(reads.loadRelaxed() >= 200000);
    QCOMPARE(mismatches.loadRelaxed(), 0);
}

ZORVU_TEST_MAIN(argc, argv)
{
    QCoreApplication app(argc, argv);
    // Set after the application so its setlocale() call does not see a locale this
    // machine may lack; QLocale reads the variables on first use.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    TestL10n test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_l10n.moc"
