#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

namespace galerix {

// What the page may say about one picture besides its name, size and time.
struct PictureFacts
{
    bool readable = false; // header read; false: all below empty (damaged, cut short, too large, no picture)
    int width = 0, height = 0; // as shown: after the EXIF orientation (5..8 swap them)
    bool hasTaken = false; // EXIF DateTimeOriginal, else IFD0 DateTime, as the camera wrote it (local wall
    QDate takenDate; //   clock, no zone); blank or impossible dates ("0000:00:00 00:00:00") give none
    QTime takenTime;
    bool hasThumb = false; // false: the page falls back to $FILE for $THUMB and leaves $TWIDTH/$THEIGHT empty
    QByteArray thumbLink; // the thumbnail's path relative to the base directory, "/"-separated, raw bytes
    int thumbWidth = 0, thumbHeight = 0;
    // Asked for apart, and found even beside a picture that cannot be read
    // (a text file next to it): normalised, not yet escaped; empty for none.
    QString caption;

    // Takes what a header gives (readable, size, time taken) from `header`,
    // leaving the thumbnail's facts as they are.
    void takeHeader(const PictureFacts &header)
    {
        readable = header.readable;
        width = header.width;
        height = header.height;
        hasTaken = header.hasTaken;
        takenDate = header.takenDate;
        takenTime = header.takenTime;
    }
};

} // namespace galerix
