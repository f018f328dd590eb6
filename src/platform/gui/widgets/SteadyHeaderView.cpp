#include "widgets/SteadyHeaderView.h"

#include <QtWidgets/QTableView>

namespace oxa::widgets {

SteadyHeaderView::SteadyHeaderView(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

void SteadyHeaderView::setModel(QAbstractItemModel* model) {
  for (const QMetaObject::Connection& c : std::as_const(m_connections)) disconnect(c);
  m_connections.clear();
  m_known = false;
  QHeaderView::setModel(model);
  if (!model) return;
  // Changes the header follows by signals of their own leave it laid out otherwise than at the
  // last reset.
  const auto forget = [this] { m_known = false; };
  m_connections << connect(model, &QAbstractItemModel::headerDataChanged, this, forget)
                << connect(model, &QAbstractItemModel::layoutChanged, this, forget);
  if (orientation() == Qt::Horizontal)
    m_connections << connect(model, &QAbstractItemModel::columnsInserted, this, forget)
                  << connect(model, &QAbstractItemModel::columnsRemoved, this, forget)
                  << connect(model, &QAbstractItemModel::columnsMoved, this, forget);
  else
    m_connections << connect(model, &QAbstractItemModel::rowsInserted, this, forget)
                  << connect(model, &QAbstractItemModel::rowsRemoved, this, forget)
                  << connect(model, &QAbstractItemModel::rowsMoved, this, forget);
}

// Sections sized to their contents follow the rows, which a reset changes.
bool SteadyHeaderView::fittedToContents() const {
  for (int i = 0; i < count(); ++i)
    if (sectionResizeMode(i) == ResizeToContents) return true;
  return false;
}

void SteadyHeaderView::reset() {
  if (m_known && !fittedToContents() && sameSections()) return;
  m_laidOut = false;
  QHeaderView::reset();
  // The root passed on by the reset is the same one (see below); the layout it would have asked
  // for is asked for here.
  scheduleDelayedItemsLayout();
  m_sections = sections();
  m_known = true;
}

void SteadyHeaderView::doItemsLayout() {
  // A tree view lays its header out again with its own rows, and the header paints all of itself
  // for it. Sections laid out already as they are need neither.
  if (m_known && m_laidOut && !fittedToContents()) return;
  QHeaderView::doItemsLayout();
  m_laidOut = m_known;
}

void SteadyHeaderView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // The header paints the sections of the current column again, which look no different unless
  // they are highlighted.
  if (highlightSections()) QHeaderView::currentChanged(current, previous);
}

void SteadyHeaderView::setRootIndex(const QModelIndex& index) {
  // A view passes its root on to its headers at each of its own resets, and a header lays itself
  // out anew for any root it is given, though it is the one it has.
  if (index == rootIndex()) return;
  QHeaderView::setRootIndex(index);
}

namespace {
constexpr int kRoles[] = {Qt::DisplayRole,    Qt::DecorationRole, Qt::TextAlignmentRole, Qt::FontRole,
                          Qt::ForegroundRole, Qt::BackgroundRole, Qt::SizeHintRole};
}

QVariantList SteadyHeaderView::sections() const {
  QVariantList values;
  const QAbstractItemModel* m = model();
  if (!m) return values;
  const int n = orientation() == Qt::Horizontal ? m->columnCount(rootIndex()) : m->rowCount(rootIndex());
  values.reserve(1 + n * int(std::size(kRoles)));
  values << n;
  for (int i = 0; i < n; ++i)
    for (const int role : kRoles) values << m->headerData(i, orientation(), role);
  return values;
}

// As sections() == m_sections, without making the list: most resets keep every section.
bool SteadyHeaderView::sameSections() const {
  const QAbstractItemModel* m = model();
  if (!m) return m_sections.isEmpty();
  const int n = orientation() == Qt::Horizontal ? m->columnCount(rootIndex()) : m->rowCount(rootIndex());
  if (m_sections.size() != 1 + n * qsizetype(std::size(kRoles)) || m_sections.first() != n) return false;
  qsizetype at = 1;
  for (int i = 0; i < n; ++i)
    for (const int role : kRoles)
      if (m->headerData(i, orientation(), role) != m_sections.at(at++)) return false;
  return true;
}

SteadyHeaderView* NewSteadyHeader(const QHeaderView* like, QWidget* parent) {
  auto* header = new SteadyHeaderView(like->orientation(), parent);
  header->setHidden(like->isHidden());
  header->setHighlightSections(like->highlightSections());
  header->setSectionsClickable(like->sectionsClickable());
  header->setSectionsMovable(like->sectionsMovable());
  header->setSortIndicatorShown(like->isSortIndicatorShown());
  header->setSortIndicator(like->sortIndicatorSection(), like->sortIndicatorOrder());
  header->setStretchLastSection(like->stretchLastSection());
  header->setCascadingSectionResizes(like->cascadingSectionResizes());
  header->setMinimumSectionSize(like->minimumSectionSize());
  header->setMaximumSectionSize(like->maximumSectionSize());
  header->setDefaultSectionSize(like->defaultSectionSize());
  header->setDefaultAlignment(like->defaultAlignment());
  return header;
}

void KeepHeaderOverResets(QTableView* view) {
  SteadyHeaderView* header = NewSteadyHeader(view->horizontalHeader(), view);
  const bool sortIndicator = header->isSortIndicatorShown();
  view->setHorizontalHeader(header);  // which shows the sort indicator as the view sorts
  header->setSortIndicatorShown(sortIndicator);
}

}  // namespace oxa::widgets
