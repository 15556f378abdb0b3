#include "dirtree/DirNameOrder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace galerix {

namespace {

// Opening a collator is costly; directories are read one after another on the
// user-interface thread, so one is kept for the locale last used.
const QCollator &CollatorFor(QLocale locale)
{
    // Qt's collator compares plain code units in the C locale, keeping letter
    // case apart; English has Unicode's root collation.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    static std::unique_ptr<QCollator> collator;
    if (!collator || collator->locale() != locale) {
        collator = std::make_unique<QCollator>(locale);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
    return *collator;
}

} // namespace

QList<qsizetype> DirDisplayOrder(const QStringList &names)
{
    const QCollator &collator = CollatorFor(QLocale());
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (const QString &name : names)
        keys.push_back(collator.sortKey(name));

    QList<qsizetype> order(names.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : names[a] < names[b];
    });
    return order;
}

} // namespace galerix
