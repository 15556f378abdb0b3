#pragma once

#include <QByteArray>

#include <cstddef>

struct __dirstream;

namespace galerix {

// Reads the entries of one directory as the file system returns them, names
// as raw bytes (Linux names need not be valid UTF-8). "." and ".." are skipped.
class DirectoryReader
{
public:
    struct Entry
    {
        const char *name = nullptr; // valid until the next call of next()
        std::size_t length = 0;
        unsigned char type = 0; // d_type: DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN, ...
    };

    explicit DirectoryReader(const QByteArray &nativePath);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader &) = delete;
    DirectoryReader &operator=(const DirectoryReader &) = delete;

    bool isOpen() const { return m_dir != nullptr; }
    // Descriptor of the open directory, for fstatat(); -1 when not open.
    int fd() const;
    // False at the end of the listing or on a read error.
    bool next(Entry &entry);

private:
    __dirstream *m_dir = nullptr;
};

} // namespace galerix
