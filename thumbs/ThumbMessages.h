/*
 * Supplies the wording shown for thumbnail and picture problems, as a Spanish and an English
 * template between which inLanguage chooses at the call. A function keeps nothing: it returns the
 * text with its placeholders still open, and the caller fills them, as checkSource does before it
 * throws. Some texts are whole messages, others bare reasons that go into the second placeholder
 * of a message, and two closing notes take a whole message as their first. So both versions of a
 * text must keep the same placeholders with the same meaning, and a reason carries no final stop.
 */
#pragma once

#include "platform/base/Language.h"

#include <QString>

// The texts of thumbnails and picture facts, in the current language.
// "%1", "%2" are filled in with QString::arg.
namespace galerix::msg {

// The thumbnail folder's name: %1 the name, %2 why it cannot be used.
inline QString thumbFolderBadName()
{
    // Fill both with one arg(name, reason) call, which replaces in a single pass. Chained calls
    // would also put the reason into a folder name that itself contains "%2".
    return inLanguage(QStringLiteral("El nombre de la carpeta de miniaturas «%1» no sirve: %2"),
                      QStringLiteral("the thumbnail folder name '%1' cannot be used: %2"));
}
// The reasons from here to thumbFolderLongPart speak of the folder's name, so the Spanish agrees
// with «nombre», which is masculine.
inline QString thumbFolderEmpty()
{
    return inLanguage(QStringLiteral("está vacío"), QStringLiteral("it is empty"));
}
inline QString thumbFolderAbsolute()
{
    return inLanguage(QStringLiteral("debe ser relativo a la carpeta base, no empezar por «/»"),
                      QStringLiteral("it must be relative to the base directory, not begin with '/'"));
}
inline QString thumbFolderDots()
{
    return inLanguage(QStringLiteral("no puede tener partes «.» ni «..»"),
                      QStringLiteral("it may not have '.' or '..' parts"));
}
// Seen as parts between slashes, "a//b" has an empty one in the middle and "a/" has one at the
// end.
inline QString thumbFolderEmptyPart()
{
    return inLanguage(QStringLiteral("tiene una parte vacía («//» o una «/» al final)"),
                      QStringLiteral("it has an empty part ('//' or a final '/')"));
}
inline QString thumbFolderControl()
{
    return inLanguage(QStringLiteral("tiene caracteres de control o saltos de línea"),
                      QStringLiteral("it has control characters or line breaks"));
}
inline QString thumbFolderBlankEnds()
{
    return inLanguage(QStringLiteral("una de sus partes empieza o acaba con un espacio"),
                      QStringLiteral("one of its parts begins or ends with a blank"));
}
inline QString thumbFolderLongPart()
{
    // Bytes of the encoded name, not characters: in UTF-8, 128 letters «ñ» take 256 bytes and are
    // already too long.
    return inLanguage(QStringLiteral("una de sus partes pasa de 255 bytes"),
                      QStringLiteral("one of its parts is longer than 255 bytes"));
}

// The thumbnail folder on disk: %1 its path.
inline QString thumbFolderLink()
{
    // A link or a file on the way is a refusal, raised as a plain Error: openThumbnails catches
    // only UnwritableFolder and lets it through, while readRecordForFacts swallows it and goes
    // without the record.
    return inLanguage(
        QStringLiteral("«%1» es un enlace simbólico: la carpeta de miniaturas no puede pasar por enlaces"),
        QStringLiteral("'%1' is a symbolic link: the thumbnail folder may not pass through links"));
}
inline QString thumbFolderNotFolder()
{
    return inLanguage(
        QStringLiteral("«%1» existe y no es una carpeta: no se pueden guardar miniaturas en ella"),
        QStringLiteral("'%1' exists and is not a directory: thumbnails cannot be kept there"));
}
// %2 the system's reason.
inline QString thumbFolderCannotCreate()
{
    // A folder that cannot be made, opened or written is an UnwritableFolder instead:
    // openThumbnails hands its message to m_writes.stop, and the run goes on without new
    // thumbnails.
    return inLanguage(QStringLiteral("No se pudo crear la carpeta de miniaturas «%1»: %2"),
                      QStringLiteral("cannot create the thumbnail folder '%1': %2"));
}
inline QString thumbFolderCannotOpen()
{
    return inLanguage(QStringLiteral("No se pudo abrir la carpeta de miniaturas «%1»: %2"),
                      QStringLiteral("cannot open the thumbnail folder '%1': %2"));
}
inline QString thumbFolderCannotWrite()
{
    return inLanguage(QStringLiteral("No se pudo escribir en la carpeta de miniaturas «%1»: %2"),
                      QStringLiteral("cannot write in the thumbnail folder '%1': %2"));
}
// %1 the record, journal or lock file.
inline QString thumbFolderOtherUsersFile()
{
    return inLanguage(
        QStringLiteral("«%1» es de otro usuario: no se usa ni se toca, ni se escribe nada en su carpeta"),
        QStringLiteral("'%1' belongs to another user: it is neither used nor touched, and nothing is "
                       "written in its directory"));
}
// %1 the thumbnail folder, %2 how many seconds were waited.
inline QString thumbFolderBusy()
{
    // The patience is held in milliseconds, so it has to be converted before it is filled in: 5000
    // ms is shown as 5.
    return inLanguage(
        QStringLiteral(
            "La carpeta de miniaturas «%1» sigue ocupada por otra ejecución de Galerix tras %2 segundos"),
        QStringLiteral(
            "the thumbnail folder '%1' is still in use by another run of Galerix after %2 seconds"));
}
// A reason above as a problem of the run, said once: thumbnails were not
// written, and the pictures without one are linked as they are.
inline QString thumbsNotWritten()
{
    // The reason must come without a final stop, as the Spanish adds a full stop after it and the
    // English a semicolon.
    return inLanguage(QStringLiteral("%1. Las imágenes sin miniatura se enlazan tal cual."),
                      QStringLiteral("%1; the pictures without a thumbnail are linked as they are"));
}
// The same when every picture had its thumbnail all the same (only the record was not written).
inline QString thumbRecordNotWritten()
{
    // The promise rests on the journal: writeMerged removes it only after writeRecord has
    // succeeded, so after a failure its lines are still there for the next run to fold in.
    return inLanguage(QStringLiteral("%1. Las miniaturas nuevas se anotarán en la próxima ejecución."),
                      QStringLiteral("%1; the new thumbnails will be recorded by the next run"));
}
// %1 the thumbnail folder, %2 how many lines.
inline QString thumbLinesIgnored()
{
    // The count stands at the end, after a colon, so that the sentence reads the same for 1 line
    // as for 20.
    return inLanguage(
        QStringLiteral("El registro de miniaturas de «%1» tiene líneas que no nombran un archivo de "
                       "la carpeta; no se han tenido en cuenta: %2."),
        QStringLiteral("the thumbnail record of '%1' has lines that name no file of the folder; "
                       "they were ignored: %2"));
}
// %1 the thumbnail folder, %2 the picture folder its record names.
inline QString thumbFolderOtherSource()
{
    // checkSource throws this as a plain Error, so it is not taken for a folder that merely cannot
    // be written. A run for facts only never says it: it returns without using the record.
    return inLanguage(
        QStringLiteral(
            "La carpeta de miniaturas «%1» guarda las miniaturas de otra carpeta («%2»): no se toca"),
        QStringLiteral(
            "the thumbnail folder '%1' holds the thumbnails of another directory ('%2'); it is left alone"));
}
// %1 the record's path.
inline QString thumbRecordDamaged()
{
    // Removing the file is enough to start afresh, because takeRecord begins with an empty record
    // when there is none.
    return inLanguage(
        QStringLiteral("El registro de miniaturas «%1» está dañado o es de una versión más nueva de Galerix: "
                       "no se toca; bórrelo para empezar de nuevo"),
        QStringLiteral("the thumbnail record '%1' is damaged or from a newer version of Galerix; it is left "
                       "alone: remove it to start afresh"));
}

// One picture's problem: %1 the picture's name, %2 the reason.
inline QString pictureCannotRead()
{
    // With "a.jpg" and reasonGone the English gives "cannot read the picture 'a.jpg': it no longer
    // exists". The Spanish template brings its own final stop.
    return inLanguage(QStringLiteral("No se pudo leer la imagen «%1»: %2."),
                      QStringLiteral("cannot read the picture '%1': %2"));
}
inline QString pictureCannotThumb()
{
    return inLanguage(QStringLiteral("No se pudo hacer la miniatura de «%1»: %2."),
                      QStringLiteral("cannot make the thumbnail of '%1': %2"));
}
// %1 the thumbnail's path from the base directory.
inline QString thumbForeign()
{
    return inLanguage(
        QStringLiteral("«%1» no es una miniatura de Galerix: se deja como está y la página usa la imagen."),
        QStringLiteral("'%1' was not written by Galerix; it is left as it is and the page uses the "
                       "picture itself"));
}
// The reasons (%2 above).
inline QString reasonNotRegular()
{
    return inLanguage(QStringLiteral("no es un archivo normal"), QStringLiteral("it is not a regular file"));
}
inline QString reasonGone()
{
    return inLanguage(QStringLiteral("ya no existe"), QStringLiteral("it no longer exists"));
}
inline QString reasonNoPermission()
{
    // «leerla» agrees with «imagen», as do the endings in reasonDamaged, so these reasons do not
    // fit a masculine noun such as «archivo».
    return inLanguage(QStringLiteral("no hay permiso para leerla"),
                      QStringLiteral("there is no permission to read it"));
}
inline QString reasonNotPicture()
{
    return inLanguage(QStringLiteral("no es una imagen que se sepa leer, o está dañada"),
                      QStringLiteral("it is not a picture of a known kind, or it is damaged"));
}
inline QString reasonDamaged()
{
    return inLanguage(QStringLiteral("está incompleta o dañada"),
                      QStringLiteral("it is cut short or damaged"));
}
inline QString reasonNameTooLong()
{
    // A thumbnail is named after its picture with ".jpg" or ".png" added, so a picture name of 252
    // bytes, fine in itself, gives 256, over the usual limit of 255.
    return inLanguage(QStringLiteral("el nombre de la miniatura sería demasiado largo"),
                      QStringLiteral("the thumbnail's name would be too long"));
}
// %1 the system's own words.
inline QString reasonSystem()
{
    // Fill this placeholder before the text goes into a message as its reason: a two-argument arg
    // call does not look inside what it inserts, and "%1" would be shown as it stands.
    return inLanguage(QStringLiteral("error del sistema (%1)"), QStringLiteral("system error (%1)"));
}

} // namespace galerix::msg
