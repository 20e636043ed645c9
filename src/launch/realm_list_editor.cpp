/*
 * Maps each realm level to its two store keys and per-level texts, and edits that level's realm
 * address and standby list. RealmListEditor keeps both in memory: load() reads them, and store()
 * writes them back after each change. The free functions strip or attach a leading "(remark) " on
 * list entries. A typical order is load, beginEditing, setTypedAddress or chooseEntry, then save,
 * and addAddressToList when save reports askToAdd. Every stored address passes through
 * _removeRemark.
 */
#include "launch/realm_list_editor.h"

#include "core/l10n/l10n.h"
#include "core/settings/store.h"

namespace zorvu {

// Each factory pairs a level with its address key and its standby-list key.
RealmListFamily RealmListFamily::level60()
{
    return {Level::L60, StoreKeys::realmlist, StoreKeys::realmlistStandbyList};
}

RealmListFamily RealmListFamily::level70()
{
    return {Level::L70, StoreKeys::realmlist70, StoreKeys::realmlistStandbyList70};
}

RealmListFamily RealmListFamily::level80()
{
    return {Level::L80, StoreKeys::realmlist80, StoreKeys::realmlistStandbyList80};
}

QStringList RealmListFamily::helpLines() const
{
    QString older;
    QString newer;
    switch (m_level) {
    case Level::L60:
        older = QStringLiteral("1.12");
        newer = QStringLiteral("1.14");
        break;
    case Level::L70:
        older = QStringLiteral("2.4.3");
        newer = QStringLiteral("2.5.3");
        break;
    case Level::L80:
        return {};
    }
    return {
        QStringLiteral("如何查找服务器地址，假设你现在已经可以正常游戏了"),
        QStringLiteral("1 -> 如果你有%1客户端，打开游戏根目录下面的realmlist.wtf文件,如下 SET realmlist \"我是服务器地址\" ")
            .arg(older),
        QStringLiteral("2 -> 如果你有%1客户端，找到 velmo-proxy\\HermesProxy.config文件，打开之后搜索 ServerAddress "
                       "同一行的value里面的内容是服务器地址")
            .arg(newer),
        QStringLiteral("3 -> 如果你还没有可以运行的客户端，那么去你玩的服务器网站/QQ群/或者其他方式询问"),
    };
}

QString RealmListFamily::deleteConfirmText() const
{
    return m_level == Level::L70 ? QStringLiteral("删除") : S::current().Delete();
}

QString RealmListFamily::deleteCancelText() const
{
    return m_level == Level::L80 ? QStringLiteral("取消") : S::current().Cancel();
}

// Example: "(home) SET realmlist \"a.b\"" loses "(home)", then its blanks become
// "SETrealmlist\"a.b\"", that word is removed, and stripping the quotes leaves "a.b".
QString _removeRemark(const QString& text)
{
    QString out = text;
    if (out.startsWith(u'(')) {
        // The search starts after the '(' and finds a ')' at index 1 or later, so close > 0 means
        // a ')' was found; without one the text keeps its '('.
        const qsizetype close = out.indexOf(u')', 1);
        if (close > 0)
            out.remove(0, close + 1);
    }
    // Blanks first, so "SET realmlist" and "set realmlist" become the words removed below.
    static const QStringList removed{
        QStringLiteral(" "),           QStringLiteral("\n"),           QStringLiteral("\r"),
        QStringLiteral("setrealmlist"), QStringLiteral("SETREALMLIST"), QStringLiteral("SETrealmlist"),
        QStringLiteral("setREALMLIST"), QStringLiteral("\""),           QStringLiteral("'"),
    };
    for (const QString& piece : removed)
        out.remove(piece);
    return out;
}

QString remarkOfEntry(const QString& entry)
{
    // Example: "(home) a.b" gives "home"; an entry with no leading '(' or no ')' gives an empty
    // remark.
    if (!entry.startsWith(u'('))
        return {};
    const qsizetype close = entry.indexOf(u')', 1);
    return close > 0 ? entry.mid(1, close - 1) : QString();
}

QString entryWithRemark(const QString& remark, const QString& entry)
{
    QString clean = remark;
    // ')' is removed from the remark so remarkOfEntry stops at the right bracket; any old remark
    // on the entry is dropped by _removeRemark.
    clean.remove(u')');
    return u'(' + clean + QStringLiteral(") ") + _removeRemark(entry);
}

RealmListEditor::RealmListEditor(const RealmListFamily& family) : m_family(family) {}

void RealmListEditor::load()
{
    const Store store = Store::getInstance();
    m_address = store.string(m_family.addressKey());
    m_list = store.stringList(m_family.standbyListKey());
}

void RealmListEditor::beginEditing()
{
    // Kept so save() can report whether the address changed during editing.
    m_before = m_address;
    m_editing = true;
}

void RealmListEditor::setTypedAddress(const QString& text)
{
    m_address = _removeRemark(text);
}

void RealmListEditor::chooseEntry(const QString& entry)
{
    m_address = _removeRemark(entry);
}

RealmListEditor::SaveOutcome RealmListEditor::save()
{
    m_address = _removeRemark(m_address);
    m_editing = false;
    store();

    SaveOutcome outcome;
    // Both sides are compared cleaned. askToAdd stays true unless some list entry cleans to the
    // address, remarks included; for example, the list ["(home) a.b"] with address "a.b" gives
    // false.
    outcome.changed = _removeRemark(m_before) != m_address;
    m_before = m_address;
    outcome.askToAdd = true;
    for (const QString& entry : std::as_const(m_list)) {
        if (_removeRemark(entry) == m_address) {
            outcome.askToAdd = false;
            break;
        }
    }
    return outcome;
}

void RealmListEditor::addAddressToList()
{
    m_address = _removeRemark(m_address);
    // Appended without a remark and without a duplicate check; callers use askToAdd to decide.
    m_list.append(m_address);
    store();
}

bool RealmListEditor::applyRemark(const QString& entry, const QString& remark)
{
    // The match is exact, remark included, so the entry must be passed as the list holds it.
    const qsizetype at = m_list.indexOf(entry);
    if (at < 0)
        return false;
    m_list[at] = entryWithRemark(remark, entry);
    store();
    return true;
}

void RealmListEditor::deleteEntry(const QString& entry)
{
    m_list.removeOne(entry);
    // The comparison is exact, so only an entry with no remark can equal the address. value(0)
    // gives the new first entry, or an empty string once the list is empty, and store() strips
    // that entry's remark.
    if (entry == m_address)
        m_address = m_list.value(0);
    store();
}

void RealmListEditor::store()
{
    // Cleaning here as well means every write path stores the address without a remark, blanks or
    // quotes.
    m_address = _removeRemark(m_address);
    Store store = Store::getInstance();
    store.setString(m_family.addressKey(), m_address);
    store.setStringList(m_family.standbyListKey(), m_list);
}

} // namespace zorvu
