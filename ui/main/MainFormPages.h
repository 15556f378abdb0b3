#pragma once

// The main window's left column and the pages of its tabs: every control
// made with its name, caption, label and place, into the window's members.

#include <QString>

class QPushButton;
class QWidget;

namespace galerix {

class TMainForm;

namespace mainform {

void buildLeftColumn(TMainForm &form);
QWidget *buildHeaderPage(TMainForm &form);
QWidget *buildGroupPage(TMainForm &form);
QWidget *buildDefinitionPage(TMainForm &form);
QWidget *buildGalleryPage(TMainForm &form);
// Tab goes from tree to buttons to pages as the window is laid out, and
// within a page as its controls are placed.
void orderTabStops(TMainForm &form);
QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent);

} // namespace mainform

} // namespace galerix
