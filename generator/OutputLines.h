#pragma once

#include <QString>
#include <QStringView>

namespace galerix {

// The page text as the result window's code view holds it: a sequence of
// lines, each ended by CR LF. Kept as one string so that a page of 100,000
// entries is built without a container of lines.
class OutputLines
{
public:
    void clear() { m_text.clear(); }
    // Appends one item: its lines (a CR, an LF or a CR LF ends a line), each
    // followed by CR LF. The empty text adds one empty line.
    void add(QStringView text);
    // Room for `size` characters. A page of many thousand entries takes tens
    // of megabytes, which are asked of the system in large pages where it has them.
    void reserve(qsizetype size);

    // Takes a text that is already whole lines, each ended by CR LF.
    void assign(QString text) { m_text = std::move(text); }

    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

private:
    QString m_text;
};

} // namespace galerix
