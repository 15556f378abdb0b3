/*
 * Holds the wording of the command line's help, usage errors, progress and failures, apart from
 * the code that decides when each is printed. Most functions return a pattern whose numbered
 * places the caller fills, so the number and order of the values at each call must match the
 * pattern. cliSetSummary() takes the values itself and returns a finished line. The messages carry
 * no line break at their end, since the printing code in CommandLine.cpp adds it; the usage and
 * help texts bring their own.
 */
#pragma once

#include <QString>

// The command line's texts (English; printed after "galerix: ", with
// "FILE:LINE: " before them where a line of a file is concerned).
// "%1" is filled in with QString::arg.
namespace galerix::msg {

// Ends in a line break of its own; run() adds one more before cliHelp(), which makes the blank
// line between the two texts.
inline QString cliUsage()
{
    return QStringLiteral(
        "Usage: galerix                    start the program's windows\n"
        "       galerix --generate [--scheme NAME] [--base DIR] [--examine DIR] [--output FILE]\n"
        "                          [--jobs N] [--album-depth N] [--page-size N]\n"
        "       galerix --list-schemes\n"
        "       galerix --export FILE\n"
        "       galerix --import FILE\n"
        "       galerix --help | --version\n");
}
inline QString cliHelp()
{
    // Plain text that nothing ties to the code: a change to a range, a default or an ExitStatus
    // value must be carried over here by hand.
    return QStringLiteral("Writes the HTML of an index page for a directory of pictures.\n"
                          "\n"
                          "  --generate        write the page of a stored scheme; the store is only read\n"
                          "    --scheme NAME   the named scheme to use (default: the scheme of the last\n"
                          "                    generation)\n"
                          "    --base DIR      the directory where the page will live, instead of the\n"
                          "                    scheme's own\n"
                          "    --examine DIR   the directory whose pictures are listed, instead of the\n"
                          "                    scheme's own\n"
                          "    --output FILE   write the page to FILE, replacing it whole (default and\n"
                          "                    \"-\": standard output)\n"
                          "    --jobs N        read pictures and make thumbnails with N threads (default:\n"
                          "                    one per core)\n"
                          "    --album-depth N make albums of the subfolders down to N levels (0 to 32;\n"
                          "                    0: the examined directory alone), instead of the\n"
                          "                    scheme's own setting\n"
                          "    --page-size N   put N entries on a page (1 to 100000; 0: all on one page),\n"
                          "                    instead of the scheme's own setting\n"
                          "  --list-schemes    print the names of the named schemes, one a line\n"
                          "  --export FILE     write every stored scheme and setting as a registry file\n"
                          "                    (Windows Registry Editor Version 5.00, UTF-16LE); \"-\" is\n"
                          "                    standard output\n"
                          "  --import FILE     apply a registry file (UTF-16LE or UTF-8) to the store, all\n"
                          "                    of it or nothing; only keys beneath\n"
                          "                    HKEY_CURRENT_USER\\Software\\Vantrel\\Galerix are accepted;\n"
                          "                    \"-\" is standard input\n"
                          "  -h, --help        print this help\n"
                          "  --version         print the program's version\n"
                          "\n"
                          "The store is $XDG_CONFIG_HOME/galerix/registry.db (~/.config/galerix/registry.db\n"
                          "when XDG_CONFIG_HOME is not set).\n"
                          "Pictures that cannot be read get their entry all the same and are reported\n"
                          "on standard error, one line each.\n"
                          "Exit status: 0 on success, 1 on failure, 2 on wrong usage, 130 when\n"
                          "interrupted.\n");
}
inline QString cliTryHelp()
{
    // runCommand() prints this as a second line after a usage error, without "galerix: " before
    // it.
    return QStringLiteral("Try 'galerix --help' for more information.");
}
inline QString cliUnknownOption()
{
    return QStringLiteral("unknown option '%1'");
}
inline QString cliUnexpectedArgument()
{
    return QStringLiteral("unexpected argument '%1'");
}
inline QString cliMissingValue()
{
    return QStringLiteral("option '%1' needs a value");
}
inline QString cliNoValueTaken()
{
    return QStringLiteral("option '%1' takes no value");
}
inline QString cliOptionTwice()
{
    return QStringLiteral("option '%1' is given twice");
}
inline QString cliCommandsTogether()
{
    return QStringLiteral("'%1' and '%2' cannot be used together");
}
inline QString cliNoCommand()
{
    return QStringLiteral("nothing to do: give --generate, --list-schemes, --export or --import");
}
inline QString cliGenerateOnly()
{
    return QStringLiteral("'%1' can only be used with --generate");
}
// %1 the option, %2 and %3 the least and the most it takes, %4 the value given.
inline QString cliBadWholeNumber()
{
    // Filled with --album-depth, 0, 32 and 40 it ends in "from 0 to 32, not '40'".
    return QStringLiteral("option '%1' needs a whole number from %2 to %3, not '%4'");
}
// Pictures while a page is written: %1 done, %2 all of them.
inline QString cliReadingPictures()
{
    return QStringLiteral("reading pictures: %1 of %2");
}
inline QString cliMakingThumbnails()
{
    // Needs the same two places in the same order as cliReadingPictures(): picturesRead() picks
    // one of the two and ProgressLine::show() fills either alike.
    return QStringLiteral("making thumbnails: %1 of %2");
}
inline QString cliInterrupted()
{
    // For the run that makes a single page. Its text is delivered only after it is complete, so on
    // Ctrl-C there are no pages to speak of, just thumbnails.
    return QStringLiteral("interrupted; the thumbnails made so far are kept");
}
// %1 how many pages the set has.
inline QString cliSetToStandardOutput()
{
    // generateSet() prints this only for more than one page, so the plural fits; a set that comes
    // to one page goes to standard output.
    return QStringLiteral("the scheme makes a set of %1 pages, which cannot go to standard output; "
                          "give --output FILE for its first page");
}
// What a set run wrote, on a terminal; the thumbnails only when it makes them.
inline QString cliSetSummary(qsizetype pages, qsizetype albums, qsizetype pictures, qsizetype thumbnails)
{
    // Only a count of exactly 1 takes the singular: 1 gives "1 page", 0 gives "0 pages".
    const auto counted = [](qsizetype count, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
    };
    // With 3 pages, 1 album and 20 pictures this is "wrote 3 pages: 1 album, 20 pictures".
    QString line = QStringLiteral("wrote %1: %2, %3")
                       .arg(counted(pages, "page", "pages"), counted(albums, "album", "albums"),
                            counted(pictures, "picture", "pictures"));
    // A negative count means that the set makes no thumbnails; reportSet() passes -1 then. Zero is
    // still told, as ", 0 thumbnails made".
    if (thumbnails >= 0)
        line += QStringLiteral(", %1 made").arg(counted(thumbnails, "thumbnail", "thumbnails"));
    return line;
}
inline QString cliSetInterrupted()
{
    // Names pages too, unlike cliInterrupted(), because a set saved to files hands its pages to
    // the writer one by one.
    return QStringLiteral("interrupted; the pages and thumbnails written so far are kept");
}
inline QString cliEmptyValue()
{
    return QStringLiteral("option '%1' needs a value that is not empty");
}
// %1 the scheme name.
inline QString cliSchemeMissing()
{
    // Also the answer to a name that schemeNameProblem() turns down, so that such a name reads
    // like one that is not stored.
    return QStringLiteral("scheme '%1' does not exist");
}
// %1 the scheme name given, %2 a stored one spelled alike but for letter case and accents.
inline QString cliSchemeMissingNear()
{
    return QStringLiteral("scheme '%1' does not exist; did you mean '%2'?");
}
inline QString cliSchemeUnreadable()
{
    return QStringLiteral("scheme '%1' cannot be read: %2");
}
inline QString cliDefaultSchemeUnreadable()
{
    // For the empty name, which cliSchemeUnreadable() would show as a pair of empty quotes.
    return QStringLiteral("the default scheme cannot be read: %1");
}
// %1 "base" or "examined", %2 the option that replaces it.
inline QString cliNoStoredDirectory()
{
    return QStringLiteral("the scheme has no %1 directory: give %2 DIR");
}
// %1 "base" or "examined", %2 the stored path, %3 the option.
inline QString cliStoredDirectoryForeign()
{
    // Chosen when the stored path does not begin with "/", as with "C:\Pictures" or
    // "pictures/new".
    return QStringLiteral("the scheme's %1 directory '%2' is not a path of this system: give %3 DIR");
}
inline QString cliNotADirectory()
{
    return QStringLiteral("'%1' is not a directory");
}
inline QString cliCannotReadDirectory()
{
    return QStringLiteral("cannot read the directory '%1': %2");
}
// %1 a file, %2 why.
inline QString cliCannotWrite()
{
    // Fill both places with one arg(file, reason) call. With two chained calls a file named "a%2"
    // and the reason "full" would give "cannot write 'afull': full", as the second call also
    // replaces the marker inside the name.
    return QStringLiteral("cannot write '%1': %2");
}
inline QString cliCannotRead()
{
    return QStringLiteral("cannot read '%1': %2");
}
inline QString cliStandardOutput()
{
    // Takes the file's place in cliCannotWrite() when the stream fails.
    return QStringLiteral("standard output");
}
inline QString cliStandardInput()
{
    return QStringLiteral("standard input");
}
inline QString cliListEntryUnreadable()
{
    // Printed once for each such entry, after the readable names have gone to standard output; the
    // run then ends with status 1.
    return QStringLiteral("the scheme list holds an entry that is not text: %1");
}

} // namespace galerix::msg
