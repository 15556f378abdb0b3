#pragma once

#include <QString>
#include <QStringView>

#include <functional>

namespace galerix {

// The page text as the result window's code view holds it: a sequence of
// lines, each ended by CR LF. Kept as one string so that a page of 100,000
// entries is built without a container of lines.
class OutputLines
{
public:
    void clear()
    {
        m_text.clear();
        m_handedOver = 0;
    }
    // Appends one item: its lines (a CR, an LF or a CR LF ends a line), each
    // followed by CR LF. The empty text adds one empty line.
    void add(QStringView text);
    // Room for `size` characters. A page of many thousand entries takes tens
    // of megabytes, which are asked of the system in large pages where it has them.
    void reserve(qsizetype size);

    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    // Follows the text as it is written: once at least `pieceSize`
    // characters are new, they are handed to `follower`, always ending with
    // a line's CR LF. The view is valid during the call only. An empty
    // follower stops the following.
    using Follower = std::function<void(QStringView piece)>;
    void setFollower(Follower follower, qsizetype pieceSize);
    // Hands what the follower has not seen yet over now.
    void handOver();

private:
    QString m_text;
    Follower m_follower;
    qsizetype m_pieceSize = 0;
    qsizetype m_handedOver = 0;
};

} // namespace galerix
