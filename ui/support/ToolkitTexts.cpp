/*
 * Supplies Spanish for a few Qt texts about files, from a small table searched in order. A text
 * not in the table gives a null string, by which a Qt translator says it has none.
 */
#include "ui/support/ToolkitTexts.h"

#include <cstring>

namespace galerix {

namespace {

struct Gap
{
    const char *context;
    const char *source;
    // Held as UTF-8, with any "%1" of the source kept for the caller to fill in.
    const char *spanish;
};

// What QAbstractFileIconProvider::type() and the file system model say.
constexpr Gap Gaps[] = {
    {"QAbstractFileIconProvider", "Folder", "Carpeta"},
    {"QAbstractFileIconProvider", "File Folder", "Carpeta de archivos"},
    {"QAbstractFileIconProvider", "Drive", "Unidad"},
    {"QAbstractFileIconProvider", "File", "Archivo"},
    {"QAbstractFileIconProvider", "%1 File", "Archivo %1"},
    {"QAbstractFileIconProvider", "Alias", "Alias"},
    {"QAbstractFileIconProvider", "Shortcut", "Acceso directo"},
    {"QFileSystemModel",
     "<b>The name \"%1\" cannot be used.</b><p>Try using another name, with fewer characters or no "
     "punctuation marks.",
     "<b>No se puede usar el nombre «%1».</b><p>Pruebe con otro nombre, con menos caracteres o sin signos "
     "de puntuación."},
};

} // namespace

QString ToolkitTextGaps::translate(const char *context, const char *sourceText, const char *, int) const
{
    // strcmp must not be given a null pointer.
    if (!context || !sourceText)
        return {};
    for (const Gap &gap : Gaps) {
        // Both must match exactly: "Folder" is found under QAbstractFileIconProvider but not under
        // QFileSystemModel.
        if (std::strcmp(gap.context, context) == 0 && std::strcmp(gap.source, sourceText) == 0)
            return QString::fromUtf8(gap.spanish);
    }
    return {};
}

} // namespace galerix
