#pragma once
// Stored field layouts: one row per layout in the metadata schema, belonging to one table of the
// model. The search-and-browse window lists, loads, saves and deletes them through the manager
// that the meta controller makes.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace oxa {

class IOxaMetaData_FieldLayoutInfo {
 public:
  virtual ~IOxaMetaData_FieldLayoutInfo() = default;
  virtual QString GetSorting() = 0;
  virtual bool GetShowAll() = 0;
  virtual void SetSorting(const QString& sorting) = 0;
  virtual void SetShowAll(bool showAll) = 0;
  virtual void SetName(const QString& name) = 0;
  virtual QString GetName() = 0;
  virtual int GetTableID() = 0;
  virtual void SetTableID(int tableID) = 0;
  virtual int GetID() = 0;
  virtual void SetID(int id) = 0;
  virtual QString GetContent() = 0;
  virtual void SetContent(const QString& content) = 0;
};

class IOxaMetaData_FieldLayoutManager {
 public:
  virtual ~IOxaMetaData_FieldLayoutManager() = default;
  virtual void LoadLayoutInfo(int layoutID, std::shared_ptr<IOxaMetaData_FieldLayoutInfo>& info) = 0;
  virtual void SaveLayoutInfo(const std::shared_ptr<IOxaMetaData_FieldLayoutInfo>& info) = 0;
  // Appends the names of the table's layouts to names and their ids to ids (kept parallel);
  // answers how many were added.
  virtual int ListLayouts(int tableID, QStringList& names, QList<int>& ids) = 0;
  virtual void DeleteLayout(int layoutID) = 0;
};

// One layout row; everything 0, empty or false when made.
class TOxaMetaData_FieldLayoutInfo : public IOxaMetaData_FieldLayoutInfo {
 public:
  QString GetSorting() override { return m_sorting; }
  bool GetShowAll() override { return m_showAll; }
  void SetSorting(const QString& sorting) override { m_sorting = sorting; }
  void SetShowAll(bool showAll) override { m_showAll = showAll; }
  void SetName(const QString& name) override { m_name = name; }
  QString GetName() override { return m_name; }
  int GetTableID() override { return m_tableID; }
  void SetTableID(int tableID) override { m_tableID = tableID; }
  int GetID() override { return m_id; }
  void SetID(int id) override { m_id = id; }
  QString GetContent() override { return m_content; }
  void SetContent(const QString& content) override { m_content = content; }

 private:
  int m_id = 0;
  int m_tableID = 0;
  QString m_name;
  QString m_content;
  bool m_showAll = false;
  QString m_sorting;
};

}  // namespace oxa
