#pragma once
// What the archivist's program tests share: the document viewer of a window the program opened,
// and the folder tree's nodes found and expanded as the user does.

#include "F_NyObjektRedigering.h"
#include "V_FysiskDokument.h"

#include <QtTest/QTest>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

namespace oxa::test {

// The child of a node (or a top node) by its name.
inline QTreeWidgetItem* child(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& name) {
  const int n = parent ? parent->childCount() : tree->topLevelItemCount();
  for (int i = 0; i < n; ++i) {
    QTreeWidgetItem* c = parent ? parent->child(i) : tree->topLevelItem(i);
    if (c->text(0) == name) return c;
  }
  ADD_FAILURE() << "no node " << name.toStdString();
  return nullptr;
}

// Expands as the user does: the node made current, then the right arrow key.
inline void expand(QTreeWidget* tree, QTreeWidgetItem* node) {
  tree->setFocus();
  tree->scrollToItem(node);
  tree->setCurrentItem(node);
  QTest::keyClick(tree, Qt::Key_Right);
}

inline TfrmFysiskDokument* documentViewer(TfrmObjektRedigering* w) {
  IOXAObjectViewer* viewer = w ? w->GetViewer() : nullptr;
  return viewer ? dynamic_cast<TfrmFysiskDokument*>(viewer->GetControl()) : nullptr;
}

}  // namespace oxa::test
