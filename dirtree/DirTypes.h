#pragma once

#include "platform/volumes/DirSearch.h"

#include <QString>
#include <QtGlobal>

#include <initializer_list>
#include <memory>

namespace galerix {

// A set of enumeration members, member n in bit n.
template<typename E, typename Bits> class EnumSet
{
public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> members)
    {
        for (E member : members)
            m_bits |= bit(member);
    }

    static constexpr EnumSet fromBits(Bits bits)
    {
        EnumSet set;
        set.m_bits = bits;
        return set;
    }

    constexpr Bits toBits() const { return m_bits; }
    constexpr bool contains(E member) const { return (m_bits & bit(member)) != 0; }
    constexpr bool isEmpty() const { return m_bits == 0; }

    constexpr EnumSet &insert(E member)
    {
        m_bits |= bit(member);
        return *this;
    }

    constexpr EnumSet &remove(E member)
    {
        m_bits &= Bits(~bit(member));
        return *this;
    }

    friend constexpr bool operator==(EnumSet, EnumSet) = default;

private:
    static constexpr Bits bit(E member) { return Bits(Bits(1) << unsigned(member)); }

    Bits m_bits = 0;
};

// Kinds of directory the attribute filter lets through.
enum TDirType : quint8 { dtReadOnly, dtHidden, dtSystem, dtArchive, dtNormal, dtAll };
using TDirTypes = EnumSet<TDirType, quint8>;

// Kinds of volume shown, in the order of DriveKind (platform/volumes/Volumes.h).
enum TDriveType : quint8 { drtUnknown, drtRemovable, drtFixed, drtRemote, drtCDRom, drtRamDisk };
using TDriveTypes = EnumSet<TDriveType, quint8>;

inline constexpr TDriveTypes AllDriveTypes
    = {drtUnknown, drtRemovable, drtFixed, drtRemote, drtCDRom, drtRamDisk};

// What the tree keeps for each node other than a placeholder child.
struct TDirEntry
{
    QString Path; // absolute, spelled as on disk, ending with one "/"
    bool Scanned = false; // the subdirectories have been read into child nodes
    void *Data = nullptr; // the application's value from the record that found it
};

// One found entry of a directory search: the tree's own search fills it, and
// an OnFindDir handler fills it instead.
struct TDirRec
{
    quint32 Attr = 0; // fa:: bits (platform/volumes/DirSearch.h)
    QString Name; // as stored on disk
    // The open search; the tree releases it when the enumeration ends.
    std::unique_ptr<DirSearch> FindHandle;
    FindRecord FindData;
    void *Data = nullptr;
};

} // namespace galerix
