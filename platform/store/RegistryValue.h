#pragma once

#include <QByteArray>
#include <QString>

namespace galerix {

// Registry value types, with the numbers registry files use.
namespace RegType {
inline constexpr quint32 None = 0;
inline constexpr quint32 Sz = 1; // text
inline constexpr quint32 ExpandSz = 2; // text with %VARIABLES%, read as stored
inline constexpr quint32 Binary = 3;
inline constexpr quint32 Dword = 4; // 32 bits, little-endian
inline constexpr quint32 DwordBigEndian = 5;
inline constexpr quint32 Link = 6;
inline constexpr quint32 MultiSz = 7;
inline constexpr quint32 Qword = 11;
} // namespace RegType

struct RegistryValue
{
    QString name; // as spelled when it was created
    quint32 type = RegType::None;
    QByteArray data; // raw bytes; text is UTF-8 without a terminating zero
};

// REG_SZ and REG_EXPAND_SZ: the types that are read as text.
bool isRegistryTextType(quint32 type);

// The text of a REG_SZ or REG_EXPAND_SZ value, up to its first zero byte.
// Raises "Invalid data type for '<name>'" for any other type.
QString registryText(const RegistryValue &value);

} // namespace galerix
