#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

namespace galerix {

// The order of a page's entries.
enum class PageOrder : std::uint8_t {
    Types, // one pass per picture type, each in natural name order
    Name, // every type merged, in natural name order
    Taken, // by the moment taken; without one, by the last change; ties by name
    Changed, // by the last change; ties by name
};

// The words a scheme's "Order" value is written with, in PageOrder's order.
// The first is what a scheme without the value gives: the page of old.
inline constexpr std::array<QStringView, 4> PageOrderNames{u"types", u"name", u"taken", u"changed"};

// The words of a scheme's "Reverse" value: the order as it is, or turned round.
inline constexpr std::array<QStringView, 2> ReverseNames{u"0", u"1"};

// A scheme's "Order" value, any letter case, blanks around it ignored; an
// empty one is "types". Raises galerix::Error naming any other word.
PageOrder parsePageOrder(const QString &text);

// A scheme's "Reverse" value: "1" turns the order round, "0" or nothing
// keeps it. Raises galerix::Error naming any other text.
bool parseReverse(const QString &text);

} // namespace galerix
