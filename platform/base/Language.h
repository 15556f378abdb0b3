#pragma once

#include <QString>

// The windows speak Spanish and the command line English. Messages that both
// can raise come in both languages; the command line switches to English
// before it does anything. Each part of the program keeps its own texts
// beside the code that says them.
namespace galerix::msg {

enum class Language { Spanish, English };

inline Language &currentLanguage()
{
    static Language language = Language::Spanish;
    return language;
}

inline QString inLanguage(const QString &spanish, const QString &english)
{
    return currentLanguage() == Language::English ? english : spanish;
}

} // namespace galerix::msg
