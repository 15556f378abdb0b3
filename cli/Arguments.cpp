/*
 * Turns the argument list into a CommandArguments or raises UsageError. A Parser first walks the
 * list once, sorting each argument into a command, a generate option or a scheme setting and
 * keeping values mostly as raw text. Problems met on that walk are stored rather than thrown,
 * because a later --help must still win. Only after the walk does run() settle the rules between
 * arguments and check numbers and setting values, which throw at once.
 */
#include "cli/Arguments.h"

#include "cli/CliMessages.h"
#include "schemes/SchemeFieldTable.h"

#include <array>
#include <map>

namespace galerix {

namespace {

using Command = CommandArguments::Command;

enum class Role { Command, GenerateOption };
enum class Slot { None, Scheme, Base, Examine, Output, Jobs };

// One row of the option table; role decides whether command or slot is read, and the other keeps
// its default.
struct Option
{
    QStringView name;
    Role role;
    bool takesValue;
    Command command = Command::Help; // Role::Command
    Slot slot = Slot::None; // Role::GenerateOption
};

// The options that stand in for a scheme's settings are the rows' (SchemeField::option).
constexpr std::array<Option, 12> Options{{
    {u"--generate", Role::Command, false, Command::Generate},
    {u"--list-schemes", Role::Command, false, Command::ListSchemes},
    {u"--export", Role::Command, true, Command::Export},
    {u"--import", Role::Command, true, Command::Import},
    {u"--help", Role::Command, false, Command::Help},
    {u"-h", Role::Command, false, Command::Help},
    {u"--version", Role::Command, false, Command::Version},
    {u"--scheme", Role::GenerateOption, true, {}, Slot::Scheme},
    {u"--base", Role::GenerateOption, true, {}, Slot::Base},
    {u"--examine", Role::GenerateOption, true, {}, Slot::Examine},
    {u"--output", Role::GenerateOption, true, {}, Slot::Output},
    {u"--jobs", Role::GenerateOption, true, {}, Slot::Jobs},
}};

// More threads than this only wait on the disk.
constexpr int MaxJobs = 256;

const Option *findOption(QStringView name)
{
    // Only the full name matches, so "--gen" is not taken for "--generate".
    for (const Option &option : Options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

// A number option's value, refused unless it is a whole number within minimum..maximum.
int parseWholeNumber(QStringView option, const QString &text, int minimum, int maximum)
{
    bool ok = false;
    // Text that is no number, or one too large for an int, leaves ok false, so it gets the same
    // message as a value out of range: for --jobs, both "many" and "300" fail against 1..256.
    const int value = text.toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        throw UsageError(msg::cliBadWholeNumber().arg(option).arg(minimum).arg(maximum).arg(text));
    return value;
}

// A setting option's value as the store holds it once loaded: a whole
// number within the row's range, the row's word it names, or a text the
// row's check takes.
QString settingValue(const SchemeField &field, const QString &text)
{
    QString value = text;
    // Writing the parsed number back drops spelling differences: "007" becomes "7" if the row's
    // range admits 7.
    if (field.kind == FieldKind::Number)
        value = QString::number(parseWholeNumber(field.option, text, field.minimum, field.maximum));
    else if (field.kind == FieldKind::Choice || field.kind == FieldKind::Flag)
        value = canonicalWord(field, text);
    if (field.check) {
        try {
            field.check(value);
        } catch (const Error &error) {
            // Raised again as UsageError so that a refused value counts as wrong usage like any
            // other bad argument.
            throw UsageError(error.message());
        }
    }
    return value;
}

std::optional<int> parseOptional(QStringView option, const std::optional<QString> &text, int minimum,
                                 int maximum)
{
    if (!text)
        return std::nullopt;
    return parseWholeNumber(option, *text, minimum, maximum);
}

// Serves a single run(): the members gather state across arguments and are not reset.
class Parser
{
public:
    explicit Parser(const QStringList &arguments)
        : m_arguments(arguments)
    {
    }

    CommandArguments run()
    {
        for (m_index = 0; m_index < m_arguments.size(); ++m_index)
            take(m_arguments[m_index]);
        // Has to come before the stored error is thrown. The fresh result has Help as its default
        // command and drops whatever else was gathered.
        if (m_help)
            return CommandArguments{};
        if (m_error)
            throw *m_error;
        if (!m_command)
            throw UsageError(msg::cliNoCommand());
        // Settings count here too, since takeSetting() also records the first option seen.
        if (*m_command != Command::Generate && !m_firstGenerateOption.isEmpty())
            throw UsageError(msg::cliGenerateOnly().arg(m_firstGenerateOption));
        m_result.command = *m_command;
        m_result.scheme = m_scheme.value_or(QString());
        // An absent --jobs becomes 0, but a typed 0 is refused because the minimum is 1.
        m_result.jobs = parseOptional(u"--jobs", m_jobs, 1, MaxJobs).value_or(0);
        // Checked in the table's order, whatever the arguments' order.
        for (const SchemeField &field : SchemeFieldTable) {
            // The lookup is by address, so findSchemeOption() has to hand out pointers into this
            // same table; a copy's address would never match and the setting would be lost
            // silently.
            if (const auto given = m_settings.find(&field); given != m_settings.end())
                m_result.settings.push_back({&field, settingValue(field, given->second)});
        }
        return m_result;
    }

private:
    void take(const QString &argument)
    {
        // A lone "-" is refused only as an argument of its own; in "--output -" it is consumed
        // below as the value and never gets here.
        if (!argument.startsWith(u'-') || argument == u"-")
            return fail(msg::cliUnexpectedArgument().arg(argument));
        // Only the first "=" splits: "--output=a=b.html" gives the name "--output" and the value
        // "a=b.html".
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        const Option *option = findOption(name);
        const SchemeField *setting = option ? nullptr : findSchemeOption(name);
        if (!option && !setting)
            return fail(msg::cliUnknownOption().arg(name));

        // For a setting, option is null, so setting must be tested first.
        const bool takesValue = setting || option->takesValue;
        std::optional<QString> value;
        if (equals >= 0) {
            if (!takesValue)
                return fail(msg::cliNoValueTaken().arg(name));
            value = argument.mid(equals + 1);
        } else if (takesValue) {
            if (m_index + 1 >= m_arguments.size())
                return fail(msg::cliMissingValue().arg(name));
            // Moves the index that run() loops on, so the value is not read again as an argument.
            // It is taken even if it starts with a dash: "--scheme --help" names a scheme "--help"
            // and asks for no help.
            value = m_arguments[++m_index];
        }

        if (setting)
            takeSetting(*setting, *value);
        else if (option->role == Role::Command)
            takeCommand(*option, value);
        else
            takeGenerateOption(*option, value);
    }

    void takeCommand(const Option &option, const std::optional<QString> &value)
    {
        // Set before the checks below, so "--generate --help" still shows the help although a
        // conflict is recorded.
        if (option.command == Command::Help)
            m_help = true;
        if (m_command) {
            if (*m_command == option.command)
                return fail(msg::cliOptionTwice().arg(option.name));
            return fail(msg::cliCommandsTogether().arg(m_commandName, option.name));
        }
        m_command = option.command;
        m_commandName = option.name.toString();
        if (value) {
            if (value->isEmpty())
                return fail(msg::cliEmptyValue().arg(option.name));
            m_result.file = *value;
        }
    }

    void takeGenerateOption(const Option &option, const std::optional<QString> &value)
    {
        // Never null as long as each GenerateOption row in the table names a slot.
        std::optional<QString> *slot = slotOf(option.slot);
        if (slot->has_value())
            return fail(msg::cliOptionTwice().arg(option.name));
        // A scheme may be named by the empty text: the default scheme.
        if (value->isEmpty() && option.slot != Slot::Scheme)
            return fail(msg::cliEmptyValue().arg(option.name));
        *slot = *value;
        if (m_firstGenerateOption.isEmpty())
            m_firstGenerateOption = option.name.toString();
    }

    void takeSetting(const SchemeField &setting, const QString &value)
    {
        if (m_settings.contains(&setting))
            return fail(msg::cliOptionTwice().arg(setting.option));
        if (value.isEmpty())
            return fail(msg::cliEmptyValue().arg(setting.option));
        // Kept unchecked; run() passes it through settingValue() once the walk is over.
        m_settings.emplace(&setting, value);
        if (m_firstGenerateOption.isEmpty())
            m_firstGenerateOption = setting.option.toString();
    }

    // Scheme and jobs are held in the parser because their result fields are not optional and
    // could not show a repeated option; the others go straight into the result.
    std::optional<QString> *slotOf(Slot slot)
    {
        switch (slot) {
        case Slot::Scheme: return &m_scheme;
        case Slot::Jobs: return &m_jobs;
        case Slot::Base: return &m_result.base;
        case Slot::Examine: return &m_result.examine;
        case Slot::Output: return &m_result.output;
        case Slot::None: break;
        }
        return nullptr;
    }

    void fail(const QString &message)
    {
        // The first problem wins, as later ones may only follow from it: in "--unknown value" the
        // stray "value" fails as well.
        if (!m_error)
            m_error = UsageError(message);
    }

    // A reference, so the caller's list must outlive the parser.
    const QStringList &m_arguments;
    qsizetype m_index = 0;
    CommandArguments m_result;
    std::optional<QString> m_scheme;
    std::optional<QString> m_jobs;
    std::map<const SchemeField *, QString> m_settings; // as given
    std::optional<Command> m_command;
    QString m_commandName;
    QString m_firstGenerateOption;
    bool m_help = false;
    std::optional<UsageError> m_error;
};

} // namespace

CommandArguments parseCommandArguments(const QStringList &arguments)
{
    return Parser(arguments).run();
}

bool isCommandLineArguments(const QStringList &arguments)
{
    return !arguments.isEmpty();
}

} // namespace galerix
