#include "core/l10n/l10n.h"

#include "core/l10n/l10n_data.h"

#include <atomic>

namespace zorvu {

constinit const S S::zh{l10n_data::zhTexts};
constinit const S S::en{l10n_data::enTexts};
constinit const S S::builtIn{nullptr};

namespace {

// The three instances never go away, so a reader on another thread may hold the one it
// got while a load swaps in another.
std::atomic<const S*> currentInstance{nullptr};

} // namespace

const S& S::forLocale(const QLocale& locale)
{
    // QLocale has already mapped old language codes and dropped country and script,
    // which is all the "name, canonical name, short name" search could find in a table
    // set of plain language codes.
    switch (locale.language()) {
    case QLocale::Chinese:
        return zh;
    case QLocale::English:
        return en;
    default:
        return builtIn;
    }
}

const S& S::load(const QLocale& locale)
{
    const S& chosen = forLocale(locale);
    currentInstance.store(&chosen, std::memory_order_release);
    return chosen;
}

const S& S::current()
{
    if (const S* s = currentInstance.load(std::memory_order_acquire))
        return *s;
    // Not a load: a load racing with this first read must win.
    const S* fallback = &forLocale(QLocale::system());
    const S* expected = nullptr;
    if (currentInstance.compare_exchange_strong(expected, fallback, std::memory_order_acq_rel))
        return *fallback;
    return *expected;
}

QString S::language() const
{
    return m_table == l10n_data::zhTexts ? QStringLiteral("zh") : QStringLiteral("en");
}

QString S::at(qsizetype index) const
{
    const QStringView text = (m_table ? m_table : l10n_data::enTexts)[index];
    // The tables are static data: no copy needed.
    return QString::fromRawData(reinterpret_cast<const QChar*>(text.utf16()), text.size());
}

QString S::message(QStringView key) const
{
    for (qsizetype i = 0; i < l10n_data::keyCount; ++i) {
        if (l10n_data::keyNames[i] == key)
            return (this->*accessors[i])();
    }
    return {};
}

QStringList S::keys()
{
    QStringList result;
    result.reserve(l10n_data::keyCount);
    for (qsizetype i = 0; i < l10n_data::keyCount; ++i)
        result.append(l10n_data::keyNames[i].toString());
    return result;
}

QList<QLocale> AppLocalizationDelegate::supportedLocales()
{
    return {QLocale(QLocale::English), QLocale(QLocale::Chinese)};
}

bool AppLocalizationDelegate::isSupported(const QLocale& locale)
{
    for (const QLocale& supported : supportedLocales()) {
        if (supported.language() == locale.language())
            return true;
    }
    return false;
}

const S& AppLocalizationDelegate::load(const QLocale& locale)
{
    return S::load(locale);
}

} // namespace zorvu
