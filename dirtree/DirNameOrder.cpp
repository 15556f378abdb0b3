/*
 * Builds the collation on each call, so a changed default locale takes effect, and widens its
 * 32-bit indexes to qsizetype.
 */
#include "dirtree/DirNameOrder.h"

#include "platform/base/NameCollation.h"

#include <QLocale>

namespace galerix {

QList<qsizetype> dirDisplayOrder(const QStringList &names)
{
    const NameCollation collation(QLocale(), NameCollation::Digits::AsText);
    QList<qsizetype> order;
    order.reserve(names.size());
    for (const std::uint32_t i : collation.order(names))
        order.append(qsizetype(i));
    return order;
}

} // namespace galerix
