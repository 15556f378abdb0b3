// The store shared between processes, and a store whose disk runs full.
#include "platform/base/Error.h"
#include "platform/store/Registry.h"
#include "tests/shared/SqliteIntegrity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

using namespace galerix;
using ::testing::HasSubstr;

using galerix::test::integrityOf;

namespace {

// Runs work in a child process; its exit code is 0 when it returned, 1 when
// it threw (the message goes to the pipe read into *message).
pid_t spawn(const std::function<void()> &work, int *messageFd = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    // From here on both processes hold both ends of the pipe, and each closes the one it does not
    // use.
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int code = 0;
        try {
            work();
        } catch (const std::exception &error) {
            const std::string text = error.what();
            (void)!write(fds[1], text.data(), text.size());
            code = 1;
        }
        close(fds[1]);
        // Leaves without running the exit handlers or destructors of the copied test program,
        // which belong to the parent.
        _exit(code);
    }
    // While the parent kept its own write end open, readAll would never see the end of the pipe.
    close(fds[1]);
    if (messageFd)
        *messageFd = fds[0];
    else
        close(fds[0]);
    return pid;
}

int waitExit(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives 128 plus its number, 137 for SIGKILL, which cannot be
    // mistaken for the 0 and 1 of spawn.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

} // namespace

TEST(RegistryProcesses, TwoWritersAtOnceBothSucceed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.db");
    constexpr int Rounds = 150;

    // Each round reads a shared counter and writes it back increased: lost
    // updates would show as a smaller total.
    const auto writer = [&](const QString &name) {
        return [&path, name] {
            // Opened in the child, because an SQLite connection must not be carried across a fork.
            Registry registry(path);
            for (int i = 0; i < Rounds; ++i) {
                // The transaction has to cover the read as well as the write: otherwise both
                // processes could read 41 and both write 42.
                Registry::Transaction transaction(registry);
                const int count = registry.readString(u"Shared", u"count", "0").toInt();
                registry.writeString(u"Shared", u"count", QString::number(count + 1));
                registry.writeString(QStringLiteral("Own\\") + name, QString::number(i), name);
                transaction.commit();
            }
        };
    };
    int firstFd = -1;
    int secondFd = -1;
    const pid_t first = spawn(writer("uno"), &firstFd);
    const pid_t second = spawn(writer("dos"), &secondFd);
    // The pipes are read to their end before the children are waited for, so a child can't hang on
    // a full pipe while the parent waits for it to exit.
    const std::string firstError = readAll(firstFd);
    const std::string secondError = readAll(secondFd);
    EXPECT_EQ(waitExit(first), 0) << firstError;
    EXPECT_EQ(waitExit(second), 0) << secondError;

    Registry registry(path);
    EXPECT_EQ(registry.readString(u"Shared", u"count", "0"), QString::number(2 * Rounds));
    EXPECT_EQ(registry.values(u"Own\\uno").size(), Rounds);
    EXPECT_EQ(registry.values(u"Own\\dos").size(), Rounds);
}

TEST(RegistryProcesses, AFullDiskIsReportedByNameAndLosesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.db");
    {
        // The block closes this store before the fork, so the child inherits no open connection.
        Registry registry(path);
        registry.writeString(u"K", u"keep", "1");
    }

    int messageFd = -1;
    const pid_t child = spawn(
        [&] {
            // Any write past 64 KiB fails as on a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            // The limit binds the child alone, which is why this runs in a process of its own.
            // With SIGXFSZ ignored, a write past it returns an error instead of killing the child.
            const rlimit limit{64 * 1024, 64 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            Registry registry(path);
            Registry::Transaction transaction(registry);
            registry.writeString(u"K", u"keep", "2");
            // About a million characters, sixteen times the limit, in the same transaction as the
            // new value of keep: both must be lost together.
            registry.writeString(u"K", u"big", QString(1 << 20, u'x'));
            transaction.commit();
        },
        &messageFd);
    const std::string message = readAll(messageFd);
    // Exit code 1 means that the error was thrown and caught, not that a signal ended the child.
    EXPECT_EQ(waitExit(child), 1);
    EXPECT_THAT(message, HasSubstr("Cannot write the settings store " + path.toStdString())) << message;

    EXPECT_EQ(integrityOf(path), "ok");
    Registry registry(path);
    EXPECT_EQ(registry.readString(u"K", u"keep", "-"), "1");
    EXPECT_FALSE(registry.valueExists(u"K", u"big"));
    // The parent has no size limit, so the store must take writes again after the child's failure.
    registry.writeString(u"K", u"after", "ok");
    EXPECT_EQ(registry.readString(u"K", u"after", "-"), "ok");
}
