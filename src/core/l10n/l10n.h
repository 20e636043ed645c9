#pragma once

#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

namespace zorvu {

// Interface texts by key: one accessor per row of i18n/strings.tsv, named like the key
// (S::current().ERA_NAME()). Instances are immutable and live for the whole process, so
// any thread may read S::current() and keep the reference.
class S {
public:
    // Makes the instance for `locale` the current one and returns it. Chinese locales
    // (any country or script) get the Chinese table, English ones the English table;
    // any other language gets the built-in English texts.
    static const S& load(const QLocale& locale);

    // The instance of the latest load. Before any load it is the instance for the
    // system locale (without making that a load), so code running ahead of the frame's
    // start-up still gets texts rather than a failure.
    static const S& current();

    // "zh" or "en": the language this instance's texts are in.
    QString language() const;

    // Text by key name, through the same accessor as the named member; a null string
    // for a key that does not exist.
    QString message(QStringView key) const;

    // Every key, in table order.
    static QStringList keys();

#include "l10n_generated/accessors.inc"

private:
    using Accessor = QString (S::*)() const;

    constexpr explicit S(const QStringView* table) : m_table(table) {}

    QString at(qsizetype index) const;

    // Null for a language without a table: the built-in texts answer.
    const QStringView* m_table;

    static const Accessor accessors[];
    static const S zh;
    static const S en;
    static const S builtIn;

    static const S& forLocale(const QLocale& locale);
};

// Localisation delegate of the application frame.
class AppLocalizationDelegate {
public:
    // English first, then Chinese. Only their language counts (see isSupported).
    static QList<QLocale> supportedLocales();

    // True when the locale's language is one of the supported ones; country and script
    // do not matter.
    static bool isSupported(const QLocale& locale);

    static const S& load(const QLocale& locale);
};

} // namespace zorvu
