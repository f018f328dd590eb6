/*
 * A bar of captioned groups laid over a QToolBox, which holds the pages and is the only record of
 * them, so every index is a tool box index. New groups get their control from a virtual factory
 * method, by default an icon list that can switch between large and small icons.
 */
#include "widgets/OutBar.h"

#include <QtWidgets/QToolBox>
#include <QtWidgets/QVBoxLayout>

namespace oxa::widgets {

OutBar::OutBar(QWidget* parent) : QWidget(parent), m_box(new QToolBox(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_box);
  m_box->setObjectName(QStringLiteral("Groups"));
}

QWidget* OutBar::CreateGroupControl(QWidget* parent) { return new OutBarList(parent); }

QWidget* OutBar::AddGroup(const QString& caption) {
  QWidget* control = CreateGroupControl(m_box);
  m_box->addItem(control, caption);
  return control;
}

QWidget* OutBar::InsertGroup(int index, const QString& caption) {
  QWidget* control = CreateGroupControl(m_box);
  m_box->insertItem(index, control, caption);
  return control;
}

void OutBar::RemoveGroup(int index) {
  // Fetched before the removal, since QToolBox gives up the page without deleting it and the index
  // then points elsewhere.
  QWidget* control = m_box->widget(index);
  m_box->removeItem(index);
  delete control;
}

void OutBar::ClearGroups() {
  while (m_box->count() > 0) RemoveGroup(m_box->count() - 1);
}

int OutBar::GroupCount() const { return m_box->count(); }
QWidget* OutBar::GroupControl(int index) const { return m_box->widget(index); }
QString OutBar::GroupCaption(int index) const { return m_box->itemText(index); }
void OutBar::SetGroupCaption(int index, const QString& caption) { m_box->setItemText(index, caption); }
int OutBar::CurrentGroup() const { return m_box->currentIndex(); }
void OutBar::SetCurrentGroup(int index) { m_box->setCurrentIndex(index); }

OutBarList::OutBarList(QWidget* parent) : QListWidget(parent) {
  setFrameShape(QFrame::NoFrame);
  setViewMode(QListView::IconMode);
  setFlow(QListView::TopToBottom);
  setWrapping(false);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  setWordWrap(true);
  setUniformItemSizes(false);
  QPalette colours = palette();
  colours.setColor(QPalette::Base, QColor(0x80, 0x80, 0x80));
  colours.setColor(QPalette::Text, Qt::white);
  setPalette(colours);
  SetLargeIcons(true);
}

void OutBarList::SetLargeIcons(bool large) {
  m_largeIcons = large;
  // Changing the mode may change whether the list takes drops; what its owner chose stays.
  const bool drops = viewport()->acceptDrops();
  // Runs on leaving the function, after whichever branch has set the view mode.
  const auto restore = qScopeGuard([&] { viewport()->setAcceptDrops(drops); });
  if (large) {
    setViewMode(QListView::IconMode);
    // Icon mode by itself flows left to right and wraps; flow and wrapping are set to keep a
    // single column.
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setIconSize(QSize(32, 32));
    setGridSize(QSize(110, 64));
  } else {
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setIconSize(QSize(16, 16));
    // An empty size turns the grid off, so each row takes its item's own size instead of the 110
    // by 64 cell.
    setGridSize(QSize());
  }
}

}  // namespace oxa::widgets
