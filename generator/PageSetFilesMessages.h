/*
 * Gives the error texts of writing a set of pages as templates in Spanish and English, of which
 * inLanguage picks one. The functions hold no state and leave %1 and %2 unfilled;
 * PageSetFolder::fail, for one, puts the values in with QString::arg and throws the result as an
 * Error. Both languages of a text need the same placeholders, since the caller fills the one it
 * gets without knowing which it is.
 */
#pragma once

#include "platform/base/Language.h"

#include <QString>

// The texts of writing a set's pages, in the current language. %1 is a path
// as shownName gives it, %2 the system's reason.
namespace galerix::msg {

inline QString pageSetForeignFile()
{
    // The Spanish text comes first and the English second, as in the functions below; both are
    // QStrings, so a swap would compile unnoticed.
    return inLanguage(
        QStringLiteral("El archivo «%1» no lo escribió Galerix; el conjunto de páginas no se escribe."),
        QStringLiteral("the file '%1' was not written by Galerix; the set of pages is not written"));
}
// Serves the folder's own files and the folders on the way to a page alike, so the text does not
// say what kind of thing the link stands for.
inline QString pageSetLink()
{
    return inLanguage(
        QStringLiteral(
            "«%1» es un enlace simbólico; el conjunto de páginas no se escribe a través de enlaces."),
        QStringLiteral("'%1' is a symbolic link; the set of pages is not written through links"));
}
inline QString pageSetOtherUsersFile()
{
    return inLanguage(
        QStringLiteral("«%1» es de otro usuario; el conjunto de páginas no se escribe. Bórrelo quien "
                       "pueda, o elija otra carpeta."),
        QStringLiteral("'%1' belongs to another user; the set of pages is not written (have it removed, "
                       "or choose another directory)"));
}
// %1 the page, %2 the thumbnail folder.
inline QString pageSetInThumbnails()
{
    // checkOutsideKeptOut fills %1 with the first page it finds to lie in the folder, and %2 with
    // the folder as it was given, not resolved.
    return inLanguage(QStringLiteral("La página «%1» quedaría dentro de la carpeta de miniaturas «%2»: "
                                     "elija otro lugar para la primera página o otra carpeta de miniaturas."),
                      QStringLiteral("the page '%1' would lie inside the thumbnail folder '%2'; choose "
                                     "another place for the first page or another thumbnail folder"));
}
// refuseFolder raises this when a part of a page's path is there but is no folder, once it has
// looked for a link.
inline QString pageSetNotFolder()
{
    return inLanguage(
        QStringLiteral("«%1» existe y no es una carpeta; el conjunto de páginas no se escribe."),
        QStringLiteral("'%1' exists and is not a directory; the set of pages is not written"));
}
inline QString pageSetBadPath()
{
    return inLanguage(
        QStringLiteral("«%1» no puede ser una página del conjunto: su nombre sale de la carpeta de la "
                       "primera página o es el de un archivo propio de Galerix."),
        QStringLiteral("'%1' cannot be a page of the set: its name leaves the first page's directory or "
                       "is one of Galerix's own files"));
}
inline QString pageSetCannotOpenFolder()
{
    return inLanguage(QStringLiteral("No se puede abrir la carpeta «%1»: %2"),
                      QStringLiteral("cannot open the directory '%1': %2"));
}
inline QString pageSetCannotCreateFolder()
{
    return inLanguage(QStringLiteral("No se puede crear la carpeta «%1»: %2"),
                      QStringLiteral("cannot create the directory '%1': %2"));
}
inline QString pageSetCannotWritePage()
{
    return inLanguage(QStringLiteral("No se puede escribir la página «%1»: %2"),
                      QStringLiteral("cannot write the page '%1': %2"));
}
// The record of the pages written, its journal or the folder's lock.
inline QString pageSetCannotWriteRecord()
{
    // %2 comes from errno in takeLock but from the caught FileWriteError in writeRecord.
    return inLanguage(QStringLiteral("No se puede escribir el registro de páginas «%1»: %2"),
                      QStringLiteral("cannot write the record of pages '%1': %2"));
}
inline QString pageSetCannotReadRecord()
{
    return inLanguage(QStringLiteral("No se puede leer el registro de páginas «%1»: %2"),
                      QStringLiteral("cannot read the record of pages '%1': %2"));
}
inline QString pageSetRecordDamaged()
{
    // checkOwnFile raises this for the lock and the journal too, when a directory has their name,
    // so %1 need not be the record.
    return inLanguage(QStringLiteral("El registro de páginas «%1» está dañado o no es un archivo; el "
                                     "conjunto de páginas no se escribe."),
                      QStringLiteral("the record of pages '%1' is damaged or not a file; the set of "
                                     "pages is not written"));
}
// %2 the seconds waited.
inline QString pageSetBusy()
{
    // takeLock gives the folder as %1, not the lock file, and a patience of 15000 ms as the text
    // 15.
    return inLanguage(QStringLiteral("La carpeta «%1» sigue ocupada por otra ejecución de Galerix tras %2 "
                                     "segundos; el conjunto de páginas no se escribe."),
                      QStringLiteral("the directory '%1' is still in use by another run of Galerix after %2 "
                                     "seconds; the set of pages is not written"));
}

} // namespace galerix::msg
