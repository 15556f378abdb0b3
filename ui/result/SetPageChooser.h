#pragma once

#include "generator/PageSetRun.h"

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QSpinBox;
class QWidget;

namespace galerix {

// The bar above the result window's tabs that picks a page of a set: its
// album, then its number within the album. It knows the set only while the
// window shows one, and tells the window the index of the page picked.
class SetPageChooser
{
public:
    using PageHandler = std::function<void(int index)>;

    // Builds the bar, hidden, as a child of `window`, which reports the
    // handler's errors; `chosen` hears of every page the user picks.
    SetPageChooser(QWidget *window, PageHandler chosen);

    QWidget *bar() const { return m_bar; }
    QComboBox *albums() const { return m_albums; }
    QSpinBox *pages() const { return m_pages; }

    // Takes the set's albums into the chooser; the bar shows for more than one page.
    void fill(const PageSet &set);
    // Empties and hides the bar.
    void clear();
    // Shows the album and number of the set's page `index`.
    void showPage(const PageSet &set, int index);
    // How many albums the set filled the chooser with.
    size_t albumCount() const { return m_albumStarts.size(); }

private:
    void albumChosen(int entry);
    void pageChosen(int number);

    QWidget *m_window;
    PageHandler m_chosen;
    QWidget *m_bar;
    QComboBox *m_albums;
    QSpinBox *m_pages;
    const PageSet *m_set = nullptr;
    std::vector<int> m_albumStarts; // the first page of each entry of the album chooser
    bool m_choosing = false; // the program sets the chooser: no page change of the user's
};

} // namespace galerix
