#pragma once

#include "cli/SettingOverride.h"
#include "platform/base/Error.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace galerix {

// What one run of the command line is asked to do.
struct CommandArguments
{
    enum class Command { Generate, ListSchemes, Export, Import, Help, Version };

    Command command = Command::Help;
    // --generate only. An empty scheme name stands for the default scheme.
    QString scheme;
    std::optional<QString> base; // as typed: relative to the working directory
    std::optional<QString> examine;
    std::optional<QString> output; // none or "-": standard output
    int jobs = 0; // threads that read pictures; 0: one per core
    // Stand in for the scheme's settings for this run only (--album-depth...).
    SettingOverrides settings;
    // --export and --import: the registry file, "-" for the standard streams.
    QString file;
};

// Wrong usage of the command line: the program ends with status 2.
class UsageError : public Error
{
public:
    using Error::Error;
};

// Reads the arguments that follow the program's name. Options take their
// value as the next argument or after "=" (--scheme=Fotos). --help wins over
// everything else, wrong usage included. Raises UsageError.
CommandArguments parseCommandArguments(const QStringList &arguments);

// Whether the program was started for its command line rather than its
// windows: any argument at all. A mistyped option or a picture's name gets
// the usage message, never a second main window; the toolkit's own options
// (-platform, -style) are not taken, its environment variables still are.
bool isCommandLineArguments(const QStringList &arguments);

} // namespace galerix
