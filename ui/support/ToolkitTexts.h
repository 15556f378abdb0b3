#pragma once

#include <QTranslator>

namespace galerix {

// The toolkit's own texts that its Spanish catalogue lacks: Qt 6 asks for the
// file kinds of the file dialogs' list ("Folder", "File", ...) in a context
// the catalogue has no entries for. Installed after the catalogue, it is
// asked first and answers for those texts alone.
class ToolkitTextGaps final : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

} // namespace galerix
