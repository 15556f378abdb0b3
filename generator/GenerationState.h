#pragma once

#include <QString>
#include <QStringView>

namespace galerix {

// The first line of every page.
inline constexpr QStringView GeneratedByComment = u"<!-- Generado por Galerix -->";

// What the generator keeps between the steps of a page run, and between runs.
struct GenerationState
{
    int ThumbnailNumber = 0; // "$NUMB" of the entry being written; 1 for the first
    bool FirstThumbnail = false; // no entry of this run written yet
    bool PairsTurn = true; // the next entry comes from DefTextPairs, else DefTextNones
    int GroupTurn = 1; // the group (1 or 2) whose start or end comes next
    QString RelativePrefix; // examined directory seen from the base one, as RelativePath gives it
};

} // namespace galerix
