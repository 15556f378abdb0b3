/*
 * Checks how the words after the program's name turn into a command with its options, or into one
 * exact refusal. The tests hand argument lists to parseCommandArguments and then compare the
 * returned fields, or catch UsageError and compare its whole message. Options that stand in for a
 * scheme's settings arrive in a list apart from the fixed fields, each tied to its row of
 * SchemeFieldTable, so setting() finds them by the row's name. The last test asks
 * isCommandLineArguments instead, which decides whether the arguments are read at all. The tests
 * share no state and may run in any order.
 */
#include "cli/Arguments.h"

#include "cli/CliMessages.h"

#include <gtest/gtest.h>

using namespace galerix;
using Command = CommandArguments::Command;

namespace {

// Decodes each word as UTF-8, so a literal such as "Año 2001" arrives whole. The lists start at
// the first argument, without the program's name, and an empty word stays in the result as a word
// of its own.
QStringList words(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *word : list)
        result.append(QString::fromUtf8(word));
    return result;
}

TEST(Arguments, GenerateTakesItsOptionsInBothSpellings)
{
    // Two options take their value from the next word and two after an equals sign, which must
    // give the same kind of result.
    const auto parsed = parseCommandArguments(
        words({"--generate", "--scheme", "Año 2001", "--base=/web", "--examine", "-", "--output=-"}));
    EXPECT_EQ(parsed.command, Command::Generate);
    EXPECT_EQ(parsed.scheme, QString::fromUtf8("Año 2001"));
    EXPECT_EQ(parsed.base, QStringLiteral("/web"));
    EXPECT_EQ(parsed.examine, QStringLiteral("-")); // a value, never taken for an option
    EXPECT_EQ(parsed.output, QStringLiteral("-"));
}

TEST(Arguments, GenerateWithoutOptionsUsesTheDefaultScheme)
{
    const auto parsed = parseCommandArguments(words({"--generate"}));
    EXPECT_EQ(parsed.command, Command::Generate);
    EXPECT_TRUE(parsed.scheme.isEmpty());
    // The three convert to bool by whether a value was given, which keeps an option left out apart
    // from one with some text.
    EXPECT_FALSE(parsed.base || parsed.examine || parsed.output);
    EXPECT_EQ(parsed.jobs, 0); // one thread per core
}

TEST(Arguments, JobsCountsTheThreadsThatReadPictures)
{
    // 3 is an ordinary count and 256 the highest one accepted; their refused neighbours 0 and 257
    // stand in WrongUsageIsRefusedWithTheReason.
    EXPECT_EQ(parseCommandArguments(words({"--generate", "--jobs", "3"})).jobs, 3);
    EXPECT_EQ(parseCommandArguments(words({"--jobs=256", "--generate"})).jobs, 256);
}

// The value a setting's option gave, by the row's value name.
std::optional<QString> setting(const CommandArguments &arguments, QStringView name)
{
    // The first match is enough, because the parser refuses an option given twice. An option left
    // out gives nullopt, which a test can tell from a given "0".
    for (const SettingOverride &given : arguments.settings) {
        if (given.field->name == name)
            return given.value;
    }
    return std::nullopt;
}

TEST(Arguments, AlbumDepthAndPageSizeAreTakenWhereGiven)
{
    const auto none = parseCommandArguments(words({"--generate"}));
    EXPECT_TRUE(none.settings.empty()); // the scheme's own
    // The values sit on the limits of their ranges, 0 and 32 for the depth, 0 and 100000 for the
    // page size, and are kept as the text that was typed, not as numbers.
    const auto parsed
        = parseCommandArguments(words({"--album-depth=0", "--generate", "--page-size", "100000"}));
    EXPECT_EQ(setting(parsed, u"AlbumDepth"), QStringLiteral("0"));
    EXPECT_EQ(setting(parsed, u"PageSize"), QStringLiteral("100000"));
    EXPECT_EQ(setting(parseCommandArguments(words({"--generate", "--album-depth", "32", "--page-size=0"})),
                      u"AlbumDepth"),
              QStringLiteral("32"));
}

// A row that names an option gets it on the command line, held to the row's
// range, and listed in the usage and the help.
TEST(Arguments, EveryRowThatNamesAnOptionStandsInForItsSetting)
{
    // Walking the table itself means a new row with an option is tested without a change here, and
    // a row without one is passed over.
    for (const SchemeField &field : SchemeFieldTable) {
        if (field.option.isEmpty())
            continue;
        const QString option = field.option.toString();
        SCOPED_TRACE(option.toStdString());
        // The loops below count with the row's minimum and maximum as whole numbers, so a row of
        // another kind has to stop the test here.
        ASSERT_EQ(field.kind, FieldKind::Number); // the only kind given so far
        // Both ends of the range belong to it and must be accepted.
        for (const int value : {field.minimum, field.maximum}) {
            const auto parsed
                = parseCommandArguments({QStringLiteral("--generate"), option, QString::number(value)});
            // Comparing the whole list also proves that no second setting slipped in beside the
            // one asked for.
            EXPECT_EQ(parsed.settings, SettingOverrides({{&field, QString::number(value)}}));
        }
        // One step outside at either end: for a range from 0 to 32 these are -1 and 33.
        for (const int value : {field.minimum - 1, field.maximum + 1}) {
            try {
                parseCommandArguments({QStringLiteral("--generate"), option + u'=' + QString::number(value)});
                // Reached only when the parser did not throw. ADD_FAILURE records the failure and
                // goes on, so the remaining values and rows are still tried.
                ADD_FAILURE() << "accepted " << value;
            } catch (const UsageError &error) {
                EXPECT_EQ(error.message(),
                          QStringLiteral("option '%1' needs a whole number from %2 to %3, not '%4'")
                              .arg(option)
                              .arg(field.minimum)
                              .arg(field.maximum)
                              .arg(value));
            }
        }
        // The usage shows the option in brackets, as in "[--album-depth N]", while the help gives
        // it an indented line of its own.
        EXPECT_TRUE(msg::cliUsage().contains(QStringLiteral("[%1 N]").arg(option)));
        EXPECT_TRUE(msg::cliHelp().contains(QStringLiteral("    %1 N ").arg(option)));
    }
}

// Of two refused settings, the one first in the table is told, whatever the arguments' order.
TEST(Arguments, RefusedSettingsAreToldInTheTablesOrder)
{
    try {
        // Both values are out of range and --page-size comes first here, yet the message is about
        // --album-depth. Ranges therefore cannot be judged one by one as the words are read.
        parseCommandArguments(words({"--generate", "--page-size", "-1", "--album-depth", "33"}));
        ADD_FAILURE() << "accepted";
    } catch (const UsageError &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("option '--album-depth' needs a whole number from 0 to 32, not '33'"));
    }
}

TEST(Arguments, OptionsMayComeBeforeTheCommand)
{
    const auto parsed = parseCommandArguments(words({"--output", "p.html", "--generate"}));
    EXPECT_EQ(parsed.command, Command::Generate);
    EXPECT_EQ(parsed.output, QStringLiteral("p.html"));
}

TEST(Arguments, FileCommands)
{
    // The initializer_list member only refers to its words. They live as long as the array built
    // in place below, so a Case must not be copied into something that outlives that array.
    struct Case
    {
        std::initializer_list<const char *> args;
        Command command;
        const char *file;
    };
    // An empty file name marks the commands that take none. The name after --import starts with
    // two dashes and holds a space, and must still be taken as the value.
    const Case cases[] = {
        {{"--list-schemes"}, Command::ListSchemes, ""},
        {{"--export", "-"}, Command::Export, "-"},
        {{"--export=esquemas.reg"}, Command::Export, "esquemas.reg"},
        {{"--import", "--odd name.reg"}, Command::Import, "--odd name.reg"},
        {{"--version"}, Command::Version, ""},
        {{"--help"}, Command::Help, ""},
        {{"-h"}, Command::Help, ""},
    };
    for (const Case &c : cases) {
        const auto parsed = parseCommandArguments(words(c.args));
        EXPECT_EQ(parsed.command, c.command) << words(c.args).join(u' ').toStdString();
        EXPECT_EQ(parsed.file, QString::fromUtf8(c.file));
    }
}

// Help is asked for after the mistake in both lines, so a mistake cannot be reported before the
// remaining words have been looked at.
TEST(Arguments, HelpWinsOverWrongUsage)
{
    EXPECT_EQ(parseCommandArguments(words({"--bogus", "--help"})).command, Command::Help);
    EXPECT_EQ(parseCommandArguments(words({"--generate", "--export", "x", "-h"})).command, Command::Help);
}

TEST(Arguments, WrongUsageIsRefusedWithTheReason)
{
    struct Case
    {
        std::initializer_list<const char *> args;
        const char *message;
    };
    // Some rows fix which complaint comes first: --scheme without a command is told "nothing to
    // do", not that it needs --generate. Others keep near cases apart, such as --import with no
    // value and --import= with an empty one. 99999999999 does not fit in 32 bits, and the message
    // must still quote it as typed.
    const Case cases[] = {
        {{}, "nothing to do: give --generate, --list-schemes, --export or --import"},
        {{"--scheme", "Fotos"}, "nothing to do: give --generate, --list-schemes, --export or --import"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--generate=yes"}, "option '--generate' takes no value"},
        {{"--generate", "fotos"}, "unexpected argument 'fotos'"},
        {{"--generate", "-"}, "unexpected argument '-'"},
        {{"--import"}, "option '--import' needs a value"},
        {{"--import="}, "option '--import' needs a value that is not empty"},
        {{"--generate", "--base", ""}, "option '--base' needs a value that is not empty"},
        {{"--generate", "--generate"}, "option '--generate' is given twice"},
        {{"--generate", "--base", "a", "--base", "b"}, "option '--base' is given twice"},
        {{"--export", "a", "--import", "b"}, "'--export' and '--import' cannot be used together"},
        {{"--list-schemes", "--scheme", "Fotos"}, "'--scheme' can only be used with --generate"},
        {{"--export", "-", "--output", "x"}, "'--output' can only be used with --generate"},
        {{"--list-schemes", "--jobs", "2"}, "'--jobs' can only be used with --generate"},
        {{"--generate", "--jobs", "0"}, "option '--jobs' needs a whole number from 1 to 256, not '0'"},
        {{"--generate", "--jobs=many"}, "option '--jobs' needs a whole number from 1 to 256, not 'many'"},
        {{"--generate", "--jobs", "257"}, "option '--jobs' needs a whole number from 1 to 256, not '257'"},
        {{"--generate", "--jobs", "1", "--jobs", "2"}, "option '--jobs' is given twice"},
        {{"--generate", "--album-depth", "33"},
         "option '--album-depth' needs a whole number from 0 to 32, not '33'"},
        {{"--generate", "--album-depth=-1"},
         "option '--album-depth' needs a whole number from 0 to 32, not '-1'"},
        {{"--generate", "--album-depth", "dos"},
         "option '--album-depth' needs a whole number from 0 to 32, not 'dos'"},
        {{"--generate", "--album-depth="}, "option '--album-depth' needs a value that is not empty"},
        {{"--generate", "--album-depth"}, "option '--album-depth' needs a value"},
        {{"--generate", "--page-size", "100001"},
         "option '--page-size' needs a whole number from 0 to 100000, not '100001'"},
        {{"--generate", "--page-size=1.5"},
         "option '--page-size' needs a whole number from 0 to 100000, not '1.5'"},
        {{"--generate", "--page-size", "99999999999"},
         "option '--page-size' needs a whole number from 0 to 100000, not '99999999999'"},
        {{"--generate", "--page-size", "1", "--page-size", "2"}, "option '--page-size' is given twice"},
        {{"--list-schemes", "--album-depth", "2"}, "'--album-depth' can only be used with --generate"},
        {{"--import", "a.reg", "--page-size=60"}, "'--page-size' can only be used with --generate"},
    };
    for (const Case &c : cases) {
        const QStringList args = words(c.args);
        try {
            parseCommandArguments(args);
            ADD_FAILURE() << "accepted: " << args.join(u' ').toStdString();
        } catch (const UsageError &error) {
            // The full text is compared, so a changed wording in the messages has to be changed in
            // this table too.
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message)) << args.join(u' ').toStdString();
        }
    }
}

TEST(Arguments, EmptySchemeNameIsTheDefaultScheme)
{
    // --scheme is the exception among the options with text: --base and --import refuse an empty
    // value, but here it is a valid name.
    const auto parsed = parseCommandArguments(words({"--generate", "--scheme="}));
    EXPECT_TRUE(parsed.scheme.isEmpty());
}

// Only the bare program name opens the windows: a stray name, a mistyped
// option or the toolkit's own options get the usage message instead.
TEST(Arguments, AnyArgumentMakesACommandLineRun)
{
    struct Case
    {
        std::initializer_list<const char *> args;
        bool commandLine;
    };
    // The last row holds one empty word, which still counts as an argument, unlike the empty list
    // in the first row.
    const Case cases[] = {
        {{}, false},
        {{"--generate"}, true},
        {{"foo.jpg"}, true},
        {{"-v"}, true},
        {{"-platform", "offscreen"}, true},
        {{"--style=fusion"}, true},
        {{""}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isCommandLineArguments(words(c.args)), c.commandLine)
            << words(c.args).join(u' ').toStdString();
}

} // namespace
