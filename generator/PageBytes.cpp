#include "generator/PageBytes.h"

#include <QStringEncoder>

namespace galerix {

namespace {

// The first unit from `i` on, before `stop`, that may end a line: every
// line end is below U+000E or from U+2029 on. A plain loop: looking at eight
// units at once made this search 4 times faster on its own (4 ms against
// 14 ms for a page of 100,000 entries), but that is about 1% of
// `galerix --generate` over the same pictures (cli_bench), less than its
// spread from run to run.
qsizetype nextLineEndCandidate(const char16_t *chars, qsizetype i, qsizetype stop)
{
    while (i < stop && char16_t(chars[i] - 0x0E) < char16_t(0x2029 - 0x0E))
        ++i;
    return i;
}

bool endsLine(char16_t u)
{
    return u == u'\r' || u == u'\n' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

} // namespace

void writePageBytes(QStringView text, const ByteSink &write)
{
    // Runs are never cut inside a pair of surrogates, so each converts alone
    // exactly as the whole text would.
    constexpr qsizetype RunLimit = 1 << 16;
    constexpr qsizetype FlushAt = 1 << 20;
    const qsizetype n = text.size();
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // A UTF-16 unit takes at most three bytes, a lone line end two: a page
    // smaller than the flush size fits whole.
    QByteArray buffer(qMin(FlushAt + 3 * RunLimit, 3 * n) + 16, Qt::Uninitialized);
    char *out = buffer.data();
    auto flush = [&] {
        write(QByteArrayView(buffer.constData(), out - buffer.constData()));
        out = buffer.data();
    };
    auto encodeRun = [&](QStringView run) {
        out = encoder.appendToBuffer(out, run);
        if (out - buffer.constData() >= FlushAt)
            flush();
    };

    qsizetype start = 0;
    const char16_t *chars = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        i = nextLineEndCandidate(chars, i, qMin(n, start + RunLimit));
        if (i == n)
            break;
        if (i - start >= RunLimit && !text[i].isLowSurrogate()) {
            encodeRun(text.sliced(start, i - start));
            start = i;
        }
        const char16_t c = chars[i];
        if (c == u'\r' && i + 1 < n && chars[i + 1] == u'\n') {
            ++i; // already a CR LF
            continue;
        }
        if (!endsLine(c))
            continue;
        encodeRun(text.sliced(start, i - start));
        *out++ = '\r';
        *out++ = '\n';
        start = i + 1;
    }
    encodeRun(text.sliced(start));
    if (out != buffer.constData())
        flush();
}

QByteArray pageBytes(QStringView pageText)
{
    QByteArray bytes;
    bytes.reserve(pageText.size() + pageText.size() / 8);
    writePageBytes(pageText, [&](QByteArrayView piece) { bytes.append(piece); });
    return bytes;
}

} // namespace galerix
