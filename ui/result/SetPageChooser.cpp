/*
 * Keeps an album combo box and a page spin box in step with a set, and reports a user's pick as an
 * index into the set's pages. fill comes first and builds m_albumStarts, the index of the first
 * page behind each combo entry; showPage then moves both controls to a given page. While
 * m_choosing is true, changes made by the code itself are not reported. The set is held by
 * pointer, so it must stay alive until clear or the next fill.
 */
#include "ui/result/SetPageChooser.h"

#include "platform/base/ShownName.h"
#include "ui/result/ResultMessages.h"
#include "ui/support/ErrorReport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

namespace galerix {

namespace {

// The folder part of a page's path below the first page's.
QByteArray folderOf(const QByteArray &path)
{
    // "a/b/c.html" gives "a/b"; without a slash lastIndexOf gives -1, raised to 0 here, and the
    // folder is empty.
    return path.first(std::max<qsizetype>(path.lastIndexOf('/'), 0));
}

// An album's entry in the chooser: its title and its folder.
QString albumEntryText(const SetPage &page)
{
    const QString title = shownName(page.title);
    if (page.place.album == 0)
        return title.isEmpty() ? msg::firstAlbumEntryUntitled() : msg::firstAlbumEntry().arg(title);
    const QString folder = shownName(folderOf(page.place.path));
    return title.isEmpty() ? folder : msg::albumEntry().arg(title, folder);
}

} // namespace

SetPageChooser::SetPageChooser(QWidget *window, PageHandler chosen)
    : m_window(window)
    , m_chosen(std::move(chosen))
{
    m_bar = new QWidget(window);
    m_bar->setObjectName(QStringLiteral("PageChooserBar"));
    auto *label = new QLabel(msg::albumLabel(), m_bar);
    m_albums = new QComboBox(m_bar);
    m_albums->setObjectName(QStringLiteral("AlbumChooser"));
    // A long title is cut rather than widening the window.
    m_albums->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_albums->setMinimumContentsLength(16);
    m_albums->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The "&" in the label's text makes a shortcut that moves the focus to its buddy, the combo
    // box.
    label->setBuddy(m_albums);
    m_pages = new QSpinBox(m_bar);
    m_pages->setObjectName(QStringLiteral("PageChooser"));
    m_pages->setPrefix(msg::pagePrefix());
    m_pages->setToolTip(msg::pageChooserHint());
    // A number typed in is taken whole, not digit by digit.
    m_pages->setKeyboardTracking(false);
    auto *layout = new QHBoxLayout(m_bar);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(label);
    layout->addWidget(m_albums, 1);
    layout->addWidget(m_pages);
    // The lambdas capture `this`, so the chooser must stay in place as long as the controls can
    // signal.
    QObject::connect(m_albums, qOverload<int>(&QComboBox::currentIndexChanged), m_window, [this](int entry) {
        if (!m_choosing)
            guarded(m_window, [&] { albumChosen(entry); });
    });
    QObject::connect(m_pages, qOverload<int>(&QSpinBox::valueChanged), m_window, [this](int number) {
        if (!m_choosing)
            guarded(m_window, [&] { pageChosen(number); });
    });
    m_bar->hide();
}

void SetPageChooser::clear()
{
    m_set = nullptr;
    // Emptying the combo box changes its current index to -1 and signals that; the flag keeps the
    // signal from counting as a pick.
    m_choosing = true;
    m_albums->clear();
    m_choosing = false;
    m_albumStarts.clear();
    m_bar->hide();
}

void SetPageChooser::fill(const PageSet &set)
{
    m_set = &set;
    // The first item added to an empty combo box becomes the current one and signals it, which
    // would otherwise report a page nobody chose.
    m_choosing = true;
    m_albums->clear();
    m_albumStarts.clear();
    const std::vector<SetPage> &pages = set.pages;
    std::vector<int> startOf; // by album
    for (size_t index = 0; index < pages.size(); ++index) {
        // A start is noted where the album changes, so an album's pages must lie together: albums
        // 0, 0, 1, 1, 1 give the starts 0 and 2.
        if (index > 0 && pages[index].place.album == pages[index - 1].place.album)
            continue;
        m_albumStarts.push_back(int(index));
        const size_t album = size_t(std::max(pages[index].place.album, 0));
        // Album numbers without pages stay at -1: with albums 0 and 2 only, startOf[1] is -1 and
        // is skipped below.
        startOf.resize(std::max(startOf.size(), album + 1), -1);
        startOf[album] = int(index);
    }
    // The albums as the pages' entries lead through them, not as their pages lie.
    std::vector<int> ordered;
    for (const int album : set.albumOrder) {
        if (album >= 0 && size_t(album) < startOf.size() && startOf[size_t(album)] >= 0)
            ordered.push_back(startOf[size_t(album)]);
    }
    // The order is taken only when it yields as many starts as were found. If it names two of
    // three albums, the order in which the pages lie stays, so the third keeps its entry.
    if (ordered.size() == m_albumStarts.size())
        m_albumStarts = std::move(ordered);
    for (const int start : m_albumStarts)
        m_albums->addItem(albumEntryText(pages[size_t(start)]));
    m_choosing = false;
    m_bar->setVisible(pages.size() > 1);
}

void SetPageChooser::showPage(const PageSet &set, int index)
{
    // `set` must be the one last given to fill, since m_albumStarts indexes its pages.
    const SetPage &page = set.pages[size_t(index)];
    m_choosing = true;
    const auto entry = std::find_if(m_albumStarts.begin(), m_albumStarts.end(), [&](int start) {
        return set.pages[size_t(start)].place.album == page.place.album;
    });
    m_albums->setCurrentIndex(int(entry - m_albumStarts.begin()));
    // The range is set before the value because a spin box clamps: with a range still at 1 to 3,
    // setValue(5) would show 3.
    m_pages->setRange(1, page.place.pages);
    m_pages->setSuffix(msg::pageSuffix().arg(page.place.pages));
    m_pages->setValue(page.place.page);
    m_pages->setEnabled(page.place.pages > 1);
    m_choosing = false;
}

void SetPageChooser::albumChosen(int entry)
{
    // An entry of -1 means no album is current. A valid one leads to the first page of its album.
    if (m_set && entry >= 0 && size_t(entry) < m_albumStarts.size())
        m_chosen(m_albumStarts[size_t(entry)]);
}

void SetPageChooser::pageChosen(int number)
{
    const int entry = m_albums->currentIndex();
    if (!m_set || entry < 0 || size_t(entry) >= m_albumStarts.size())
        return;
    // The spin box counts from 1 within the album: number 3 in an album starting at index 4 is
    // page index 6.
    const int index = m_albumStarts[size_t(entry)] + number - 1;
    if (index >= 0 && size_t(index) < m_set->pages.size())
        m_chosen(index);
}

} // namespace galerix
