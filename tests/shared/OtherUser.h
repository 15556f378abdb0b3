#pragma once

#include <QByteArray>
#include <QString>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace galerix::test {

// The user "nobody": someone else than whoever runs the tests.
inline constexpr uid_t OtherUserId = 65534;

// Gives the file at `path` to another user, as someone who shares a folder
// with the sticky bit (like /tmp) leaves files there. Only root can make a
// file another user's: elsewhere, and when it fails, the text says why (the
// test is then skipped); empty when done.
inline QString giveToAnotherUser(const QByteArray &path)
{
    if (::geteuid() != 0)
        return QStringLiteral("only root can give a file to another user");
    if (::lchown(path.constData(), OtherUserId, OtherUserId) != 0)
        return QStringLiteral("lchown failed: ") + QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

} // namespace galerix::test
