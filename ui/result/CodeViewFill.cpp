#include "ui/result/CodeViewFill.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace galerix {

CodeViewFill::CodeViewFill(QPlainTextEdit *view)
    : QObject(view)
    , m_view(view)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &CodeViewFill::addPiece);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

bool CodeViewFill::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop: finish(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void CodeViewFill::start(QString text)
{
    m_timer.stop();
    m_end = QTextCursor();
    m_text = std::move(text);
    m_next = pieceEnd(0);
    if (m_next == m_text.size()) {
        m_view->setPlainText(m_text);
        m_text.clear();
        return;
    }
    m_view->setPlainText(m_text.first(m_next));
    QTextDocument *document = m_view->document();
    // The pieces are the page, not the user's edits: none of them is undone.
    document->setUndoRedoEnabled(false);
    m_end = QTextCursor(document);
    m_end.movePosition(QTextCursor::End);
    // Text put in where the page so far ends belongs after the page.
    m_end.setKeepPositionOnInsert(true);
    m_timer.start();
}

void CodeViewFill::finish()
{
    if (!isFilling())
        return;
    add(m_text.size());
    done();
}

void CodeViewFill::addPiece()
{
    add(pieceEnd(m_next));
    if (m_next == m_text.size())
        done();
}

void CodeViewFill::add(qsizetype end)
{
    // Text typed here moved the cursor's anchor, though not its position:
    // the selection between them is the user's text, not to be replaced.
    m_end.clearSelection();
    // Kept in place, the cursor would put each line of the piece before the last.
    m_end.setKeepPositionOnInsert(false);
    m_end.insertText(m_text.sliced(m_next, end - m_next));
    m_end.setKeepPositionOnInsert(true);
    m_next = end;
}

// A piece ends after a line's CR LF, so that no line end is split in two.
qsizetype CodeViewFill::pieceEnd(qsizetype start) const
{
    if (m_text.size() - start <= PieceSize)
        return m_text.size();
    const qsizetype lf = m_text.indexOf(u'\n', start + PieceSize - 1);
    return lf < 0 ? m_text.size() : lf + 1;
}

void CodeViewFill::done()
{
    m_timer.stop();
    m_text.clear();
    m_end = QTextCursor();
    QTextDocument *document = m_view->document();
    document->setUndoRedoEnabled(true);
    // As after setPlainText: the page as generated is the unmodified state.
    document->setModified(false);
}

} // namespace galerix
