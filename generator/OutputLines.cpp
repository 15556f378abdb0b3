#include "generator/OutputLines.h"

namespace galerix {

void OutputLines::add(QStringView text)
{
    static constexpr QStringView crlf = u"\r\n";
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        m_text.append(text.mid(start, i - start));
        m_text.append(crlf);
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    m_text.append(text.mid(start));
    m_text.append(crlf);
}

} // namespace galerix
