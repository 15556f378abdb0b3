#pragma once

#include <QObject>
#include <QString>
#include <QTextCursor>
#include <QTimer>

class QPlainTextEdit;

namespace galerix {

// Puts a page into the code view a piece at a time. Filling a text document
// costs a few microseconds a line, about a second for a page of 100,000
// entries, so only the first piece goes in before the window shows: the top
// of the page is there at once, and the rest follows from the event loop in
// pieces of a few milliseconds, with the window answering in between.
// Whatever needs the whole text calls finish() first, and so does the user's
// key, click, input method or drop on the view: selecting all, copying, going
// to the end or typing always meets the whole page.
//
// Text the program puts into the view while the rest comes in stays where
// it was put: at the end of what is in, it stays after the rest. The filling
// itself leaves no undo steps.
class CodeViewFill : public QObject
{
public:
    explicit CodeViewFill(QPlainTextEdit *view);

    // Replaces the view's text with `text`, of which only the first piece is
    // in on return when the text is long.
    void start(QString text);
    // Puts the rest in now.
    void finish();
    bool isFilling() const { return m_timer.isActive(); }

    // Characters a piece holds at most, and the first one.
    static constexpr qsizetype PieceSize = 1 << 18;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addPiece();
    void add(qsizetype end);
    qsizetype pieceEnd(qsizetype start) const;
    void done();

    QPlainTextEdit *m_view;
    QString m_text;
    qsizetype m_next = 0;
    QTextCursor m_end; // where the next piece goes
    QTimer m_timer;
};

} // namespace galerix
