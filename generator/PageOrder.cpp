/*
 * Turns the two ordering values of a scheme from text into an enumerator and a flag by matching
 * them against the word tables in the header. An empty value gives the default, and a word outside
 * the tables raises an error in the user's language.
 */
#include "generator/PageOrder.h"

#include "platform/base/Error.h"
#include "platform/base/Language.h"

#include <algorithm>

namespace galerix {

namespace {

namespace texts {
inline QString unknownOrder()
{
    return msg::inLanguage(QStringLiteral("«%1» no es un orden que Galerix conozca. Los órdenes son: types "
                                          "(por tipos), name (por nombre), taken (por fecha de toma) y "
                                          "changed (por última modificación)."),
                           QStringLiteral("'%1' is not a page order Galerix knows; the orders are types, "
                                          "name, taken and changed"));
}
inline QString badReverse()
{
    return msg::inLanguage(QStringLiteral("«%1» no vale como orden inverso: escriba 1 para invertir el orden "
                                          "o 0 para dejarlo como está."),
                           QStringLiteral("'%1' is not a Reverse value; write 1 to turn the order round or 0 "
                                          "to keep it"));
}
} // namespace texts

} // namespace

PageOrder parsePageOrder(const QString &text)
{
    // The table's words are lower case, so folding the text first lets the search compare exactly:
    // " Taken " becomes "taken".
    const QString word = text.trimmed().toLower();
    if (word.isEmpty())
        return PageOrder::Types;
    const auto found = std::find(PageOrderNames.begin(), PageOrderNames.end(), QStringView(word));
    // The error quotes the trimmed text in its own letter case, not the folded word.
    if (found == PageOrderNames.end())
        throw Error(texts::unknownOrder().arg(text.trimmed()));
    // A word's position is its enumerator's value: "taken" at index 2 gives PageOrder::Taken.
    // Reordering either list alone would still compile but select the wrong order.
    return PageOrder(found - PageOrderNames.begin());
}

bool parseReverse(const QString &text)
{
    const QStringView word = QStringView(text).trimmed();
    if (word.isEmpty() || word == ReverseNames[0])
        return false;
    if (word == ReverseNames[1])
        return true;
    throw Error(texts::badReverse().arg(word.toString()));
}

} // namespace galerix
