/*
 * Replaces keys in a template by copying it piece by piece into a new text, so inserted values are
 * never scanned.
 */
#include "generator/Substitution.h"

#include "platform/pictures/LocaleFormats.h"

namespace galerix {

QString replaceKeys(QStringView text, std::initializer_list<KeyValue> keys)
{
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0; // text before this position is in `out` already
    qsizetype i = 0;
    while (i < text.size()) {
        const QStringView rest = text.sliced(i);
        const KeyValue *match = nullptr;
        for (const KeyValue &kv : keys) {
            // An empty key would match everywhere without moving the scan forward, so it is
            // skipped. Of two equal keys the first one listed wins.
            if (!kv.key.isEmpty() && rest.startsWith(kv.key)
                && (!match || kv.key.size() > match->key.size())) {
                match = &kv;
            }
        }
        if (!match) {
            ++i;
            continue;
        }
        out += text.sliced(copied, i - copied);
        out += match->value;
        i += match->key.size();
        copied = i;
    }
    out += text.sliced(copied);
    return out;
}

void ReplaceText(QString &text, QStringView key, QStringView value)
{
    // The view into `text` stays valid during the scan, because the result is a separate string
    // assigned afterwards.
    text = replaceKeys(text, {{key, value}});
}

QString MakeBodyTag(QStringView bodyTemplate, const QDateTime &now, const QLocale &locale)
{
    // KeyValue holds only views, so both strings need to live until the scan is done.
    const QString date = shortDateText(now.date(), locale);
    const QString time = longTimeText(now.time(), locale);
    return replaceKeys(bodyTemplate, {{u"$DATE", date}, {u"$TIME", time}});
}

} // namespace galerix
