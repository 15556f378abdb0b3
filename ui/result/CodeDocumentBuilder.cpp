/*
 * Text passes through a queue under a mutex to a worker thread, which inserts it in arrival order
 * into a QTextDocument. append() feeds the queue; finish() raises the end flag, joins the worker
 * and takes the document it left. Every append must come before finish(), since a piece queued
 * after the join is read by nobody.
 */
#include "ui/result/CodeDocumentBuilder.h"

#include <QCoreApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

namespace galerix {

CodeDocumentBuilder::CodeDocumentBuilder()
{
    m_thread = std::thread([this] { build(); });
}

CodeDocumentBuilder::~CodeDocumentBuilder()
{
    delete finish().release();
}

void CodeDocumentBuilder::append(QStringView piece)
{
    QString copy = piece.toString();
    {
        const std::lock_guard lock(m_mutex);
        m_pieces.push_back(std::move(copy));
    }
    m_ready.notify_one();
}

std::unique_ptr<QTextDocument> CodeDocumentBuilder::finish()
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_finishing = true;
        }
        m_ready.notify_one();
        m_thread.join();
    }
    // The join makes the worker's write to m_document visible here without the lock. A second call
    // finds nothing to join and returns null.
    return std::unique_ptr<QTextDocument>(std::exchange(m_document, nullptr));
}

void CodeDocumentBuilder::build()
{
    auto document = std::make_unique<QTextDocument>();
    // As setPlainText does it: no undo steps for the filling.
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document.get());
    cursor.beginEditBlock();
    for (;;) {
        QString piece;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_finishing || !m_pieces.empty(); });
            // The end flag alone does not stop the loop: three pieces still queued when it is
            // raised are all inserted first.
            if (m_pieces.empty())
                break;
            piece = std::move(m_pieces.front());
            m_pieces.pop_front();
        }
        cursor.insertText(piece);
    }
    cursor.endEditBlock();
    document->setUndoRedoEnabled(true);
    document->setModified(false);
    // Handed to the thread that finishes; only this thread may give it away.
    document->moveToThread(QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr);
    m_document = document.release();
}

} // namespace galerix
