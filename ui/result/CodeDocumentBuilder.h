#pragma once

#include <QString>
#include <QStringView>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class QTextDocument;

namespace galerix {

// Builds the document of the code view on a thread of its own while the page
// is still being written. Filling a text document with the lines of a big
// page costs more than writing the page; side by side, the result window
// shows the page soon after the last line is written. The document is the
// one the view's own setPlainText would make of the same text.
class CodeDocumentBuilder
{
public:
    CodeDocumentBuilder();
    // Gives up a document not finished: waits for the thread and drops it.
    ~CodeDocumentBuilder();
    CodeDocumentBuilder(const CodeDocumentBuilder &) = delete;
    CodeDocumentBuilder &operator=(const CodeDocumentBuilder &) = delete;

    // The next piece of the text, copied. A piece must not end between the
    // CR and the LF of a line end.
    void append(QStringView piece);

    // Waits until every piece is in and hands the document over to the
    // application's main thread, without a layout yet: the view sets its own.
    std::unique_ptr<QTextDocument> finish();

private:
    void build();

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<QString> m_pieces;
    bool m_finishing = false;
    QTextDocument *m_document = nullptr; // made and filled by the thread
    std::thread m_thread;
};

} // namespace galerix
