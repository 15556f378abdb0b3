#pragma once

#include <QStringList>

class QLabel;
class QStatusBar;

namespace galerix {

// The result window's status line: the view's own text, then the notes
// about the page shown, each hidden until it has something to say.
class ResultStatusLine
{
public:
    explicit ResultStatusLine(QStatusBar *bar);

    QLabel *text() const { return m_text; }
    QLabel *pictureProblems() const { return m_pictureProblems; }
    QLabel *linkWarning() const { return m_linkWarning; }

    // The first message and how many there are, every message in the
    // tooltip; an empty list clears it.
    void showPictureProblems(const QStringList &messages);
    // The empty text clears it.
    void showLinkWarning(const QString &text);

private:
    QLabel *addNote(const QString &name);

    QStatusBar *m_bar;
    QLabel *m_text;
    QLabel *m_pictureProblems;
    QLabel *m_linkWarning;
};

} // namespace galerix
