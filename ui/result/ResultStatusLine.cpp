#include "ui/result/ResultStatusLine.h"

#include "platform/base/ShownName.h"

#include <QLabel>
#include <QStatusBar>

namespace galerix {

ResultStatusLine::ResultStatusLine(QStatusBar *bar)
    : m_bar(bar)
{
    m_text = new QLabel(m_bar);
    m_text->setTextFormat(Qt::PlainText);
    // A long address is cut at the window's edge rather than widening it.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_bar->addWidget(m_text, 1);
    m_pictureProblems = addNote(QStringLiteral("PictureProblems"));
    m_linkWarning = addNote(QStringLiteral("LinkWarning"));
}

// A note beside the view's own text, hidden until it has something to say.
QLabel *ResultStatusLine::addNote(const QString &name)
{
    auto *note = new QLabel(m_bar);
    note->setObjectName(name);
    note->setTextFormat(Qt::PlainText);
    note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    note->hide();
    m_bar->addPermanentWidget(note, 2);
    return note;
}

void ResultStatusLine::showPictureProblems(const QStringList &messages)
{
    if (messages.isEmpty()) {
        m_pictureProblems->clear();
        m_pictureProblems->setToolTip(QString());
        m_pictureProblems->hide();
        return;
    }
    // One line a problem, whatever a picture's name holds: a name that
    // reached the message with its line breaks would split it.
    const QString first = shownName(messages.front());
    m_pictureProblems->setText(
        messages.size() == 1
            ? first
            : QStringLiteral("%1 imágenes con problemas. %2").arg(messages.size()).arg(first));
    // A tooltip of thousands of lines would not fit any screen.
    constexpr qsizetype MaxListed = 40;
    QStringList listed;
    for (const QString &message : messages.mid(0, MaxListed))
        listed.append(shownName(message));
    if (messages.size() > MaxListed)
        listed.append(QStringLiteral("… y %1 más.").arg(messages.size() - MaxListed));
    m_pictureProblems->setToolTip(listed.join(u'\n'));
    m_pictureProblems->show();
}

void ResultStatusLine::showLinkWarning(const QString &text)
{
    const QString shown = shownName(text);
    m_linkWarning->setText(shown);
    // The whole sentence when the status line cuts it.
    m_linkWarning->setToolTip(shown);
    m_linkWarning->setVisible(!text.isEmpty());
}

} // namespace galerix
