#pragma once
// A header that keeps its sections when its model is reset with the same sections. A viewer's
// tables are reset for every object it shows; a header reset lays its sections out again, measures
// every title for its height and paints them all, though nothing in it changed.

#include "oxa_platform_gui_export.h"
#include <QtCore/QList>
#include <QtCore/QVariant>
#include <QtWidgets/QHeaderView>

class QTableView;

namespace oxa::widgets {

class OXA_PLATFORM_GUI_EXPORT SteadyHeaderView : public QHeaderView {
 public:
  explicit SteadyHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  void reset() override;
  void setRootIndex(const QModelIndex& index) override;
  void doItemsLayout() override;

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  // What the header shows of its model: every section's title, picture, alignment, font, colours
  // and size hint.
  QVariantList sections() const;
  bool sameSections() const;
  bool fittedToContents() const;

  QVariantList m_sections;
  bool m_known = false;    // m_sections is what the header was last reset with
  bool m_laidOut = false;  // and it has been laid out since
  QList<QMetaObject::Connection> m_connections;
};

// A steady header set up as like is.
OXA_PLATFORM_GUI_EXPORT SteadyHeaderView* NewSteadyHeader(const QHeaderView* like, QWidget* parent);

// The view's horizontal header becomes a steady one, with the old one's settings.
OXA_PLATFORM_GUI_EXPORT void KeepHeaderOverResets(QTableView* view);

}  // namespace oxa::widgets
