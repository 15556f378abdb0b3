#pragma once

#include "thumbs/PictureFacts.h"

namespace galerix::thumbs {

// Width, height, orientation and the time taken of a JPEG file, from its
// frame header and its EXIF block alone (libexif reads the block). Starting
// libvips for each of ten thousand photos costs several times the rest of a
// page run, and these few bytes are all the page needs of them.
//
// True when the file is a JPEG that libvips also reads (8-bit baseline,
// extended, progressive or arithmetic coding, 1, 3 or 4 components): facts
// then hold what libvips would give. False for anything else, and nothing is
// known then: the caller asks libvips, which may still read the file (a PNG
// named ".jpg") or refuse it.
bool readJpegHeader(int fd, PictureFacts &facts);

// Reads "YYYY:MM:DD HH:MM:SS", as EXIF writes a moment, into facts' taken
// date and time; false (facts unchanged) for a blank or impossible moment.
bool setTakenFromExif(QByteArrayView text, PictureFacts &facts);

} // namespace galerix::thumbs
