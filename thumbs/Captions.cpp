/*
 * Tries a picture's caption sources in the caller's order and stops at the first non-empty result.
 * Sidecar sources share one template, which builds candidate names, skips those a directory
 * listing rules out and passes the bytes to a decoder. Embedded sources share one metadata value,
 * filled when first needed, so a call opens the picture at most once, and not at all when a
 * sidecar answers first.
 */
#include "thumbs/Captions.h"

#include "thumbs/ThumbFolder.h"
#include "thumbs/VipsPicture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace galerix::thumbs {

namespace {

QByteArray stemOf(QByteArrayView name)
{
    // A dot in first place does not count: "a.b.jpg" gives "a.b", while ".jpg" and "jpg" give an
    // empty stem, which fromSidecars skips.
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.first(dot).toByteArray() : QByteArray();
}

// The caption of the first of the sidecars `NAME.EXT<suffix>`, `NAME<suffix>`
// that gives one, each read up to `limit` bytes. The album's own text file is
// no picture's.
template<typename Decode>
QString fromSidecars(int dirFd, QByteArrayView name, const SidecarNames *sidecars, const char *suffix,
                     qsizetype limit, Decode decode)
{
    if (sidecars && sidecars->none())
        return {};
    const QByteArray stem = stemOf(name);
    // For "a.jpg" and ".txt" the order is "a.jpg.txt", then "a.txt": the exact name goes first,
    // since "a.png" would share the second.
    for (const QByteArray &candidate :
         {name.toByteArray() + suffix, stem.isEmpty() ? QByteArray() : stem + suffix}) {
        QByteArray bytes;
        bool cut = false;
        if (candidate.isEmpty() || candidate == AlbumTextName || (sidecars && !sidecars->mayExist(candidate)))
            continue;
        if (readSidecar(dirFd, candidate, bytes, &cut, limit)) {
            QString caption = normaliseCaption(decode(bytes, cut));
            // A sidecar that is blank once normalised does not end the search.
            if (!caption.isEmpty())
                return caption;
        }
    }
    return {};
}

} // namespace

SidecarNames SidecarNames::of(int dirFd)
{
    SidecarNames names;
    // A separate open has its own read position, and closedir can close it without closing the
    // caller's dirFd.
    const int copy = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *directory = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!directory) {
        // fdopendir takes over the descriptor only when it succeeds.
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    // readdir returns null both at the end and on an error; only errno tells them apart.
    errno = 0;
    while (const dirent *entry = ::readdir(directory)) {
        const QByteArrayView name(entry->d_name);
        if (name.endsWith(".txt") || name.endsWith(".xmp"))
            names.m_names.insert(name.toByteArray());
    }
    names.m_known = errno == 0; // a listing cut short proves nothing
    ::closedir(directory);
    return names;
}

QString readCaption(int dirFd, QByteArrayView name, const std::vector<CaptionSource> &sources,
                    const PictureMetadata *known, const SidecarNames *sidecars)
{
    std::optional<PictureMetadata> metadata;
    if (known)
        metadata = *known;
    const auto embedded = [&]() -> const PictureMetadata & {
        if (!metadata) {
            // Set before the open, so a failure leaves empty metadata that later sources reuse
            // instead of trying again.
            metadata.emplace();
            // Opened as the page run opens its pictures.
            const UniqueFd picture(name.contains('/')
                                       ? -1
                                       : ::openat(dirFd, name.toByteArray().constData(),
                                                  O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
            // O_NONBLOCK keeps the open from waiting on a FIFO; the S_ISREG test then turns it
            // away.
            struct stat st;
            if (picture.valid() && ::fstat(picture.get(), &st) == 0 && S_ISREG(st.st_mode))
                *metadata = readPictureMetadata(picture.get());
        }
        return *metadata;
    };
    for (const CaptionSource source : sources) {
        QString caption;
        switch (source) {
        case CaptionSource::Txt:
            caption = fromSidecars(dirFd, name, sidecars, ".txt", MaxSidecarBytes, decodeCaptionText);
            break;
        case CaptionSource::Xmp:
            caption = fromSidecars(dirFd, name, sidecars, ".xmp", MaxXmpSidecarBytes,
                                   [](QByteArrayView bytes, bool) { return captionFromXmp(bytes); });
            if (caption.isEmpty())
                caption = normaliseCaption(captionFromXmp(embedded().xmp));
            break;
        case CaptionSource::Iptc: caption = normaliseCaption(captionFromIptc(embedded().iptc)); break;
        case CaptionSource::Exif: caption = captionFromExif(embedded().exif); break;
        }
        if (!caption.isEmpty())
            return caption;
    }
    return {};
}

} // namespace galerix::thumbs
