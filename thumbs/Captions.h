#pragma once

#include "thumbs/CaptionSources.h"
#include "thumbs/CaptionText.h"
#include "thumbs/PictureMetadata.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <vector>

// A picture's caption, read from a text file beside it or from its metadata.
// Nothing here decodes pixels, and nothing here raises: a missing or damaged
// source only gives an empty caption.
namespace galerix::thumbs {

// The names in a directory that may be sidecars (ending ".txt" or ".xmp"),
// read in one pass: a run over thousands of pictures then never asks the file
// system for the sidecars most of them do not have.
class SidecarNames
{
public:
    // The directory open as `dirFd`; one that cannot be read leaves every
    // name possible.
    static SidecarNames of(int dirFd);
    bool mayExist(const QByteArray &name) const { return !m_known || m_names.contains(name); }
    // Known to hold no sidecar at all.
    bool none() const { return m_known && m_names.isEmpty(); }

private:
    bool m_known = false;
    QSet<QByteArray> m_names;
};

// The caption of the picture `name` (its bytes as in the directory) in the
// directory open as `dirFd`: the first source in `sources` that gives a
// non-empty one, normalised (normaliseCaption); empty when none does.
// `known`, when given, holds the picture's metadata already read (a JPEG's
// header walk); else the picture is opened and its header read here.
// `sidecars`, when given, holds the directory's sidecar names: no other is
// looked for.
QString readCaption(int dirFd, QByteArrayView name, const std::vector<CaptionSource> &sources,
                    const PictureMetadata *known = nullptr, const SidecarNames *sidecars = nullptr);

} // namespace galerix::thumbs
