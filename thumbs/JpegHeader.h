#pragma once

#include "thumbs/PictureFacts.h"
#include "thumbs/PictureMetadata.h"

namespace galerix::thumbs {

// What decoding a JPEG will ask of memory, read from the same headers.
struct JpegLayout
{
    int width = 0, height = 0; // as stored, before any orientation
    int components = 0;
    double samplesPerPixel = 0; // all components together, after their subsampling
    // Progressive, or a first scan without every component: libjpeg then keeps
    // the whole picture's coefficients in memory, two bytes a sample.
    bool wholeFrame = false;
};

// Width, height, orientation and the time taken of a JPEG file, from its
// headers up to the first scan and its EXIF block (libexif reads the block,
// as libvips does). Starting libvips for each of ten thousand photos costs
// several times the rest of a page run, and these few bytes are all the page
// needs of them.
//
// True when the file is a JPEG that libvips also reads (8-bit baseline,
// extended, progressive or arithmetic coding, 1, 3 or 4 components) and its
// answers are sure to be libvips' own. False for anything else, and nothing
// is known then: the caller asks libvips, which may still read the file (a
// PNG named ".jpg", an orientation stored in an unusual way) or refuse it.
//
// `metadata`, when given, gets the XMP packet, the IPTC records and the EXIF
// block met on the way to the first scan, whatever the answer: a header
// libvips must read instead still gives what the walk found of them.
bool readJpegHeader(int fd, PictureFacts &facts, JpegLayout *layout = nullptr,
                    PictureMetadata *metadata = nullptr);

// Reads "YYYY:MM:DD HH:MM:SS", as EXIF writes a moment, into facts' taken
// date and time; false (facts unchanged) for a blank or impossible moment.
bool setTakenFromExif(QByteArrayView text, PictureFacts &facts);

} // namespace galerix::thumbs
