#pragma once
#include "OXA_OracleOrdImage.h"

namespace oxa {

namespace db {
class Query;
}

class TOxaOracleOrdImage : public IOxaOracleOrdImage {
 public:
  TOxaOracleOrdImage(const std::shared_ptr<IOxaDBServices>& services, const QString& tableName,
                     const QString& keyColumn, const QString& imageColumn);

  bool GetUseBFile() override { return m_useBFile; }
  void SetUseBFile(bool value) override { m_useBFile = value; }
  void InitImageIfNull(const QVariant& key) override;
  void UploadFile(const QVariant& key, const QString& fileName) override;
  void InsertRowAndUploadFile(const QVariant& key, const QString& fileName) override;
  void SaveToFile(const QVariant& key, const QString& fileName) override;
  void Process(const QVariant& key, const QString& command) override;
  void UploadFileAndProcess(const QVariant& key, const QString& fileName, const QString& command) override;
  void ProcessCopy(const QVariant& key, const QString& command, const QString& destImageColumn) override;
  std::unique_ptr<QIODevice> GetLOBLocator(qint64 key, std::shared_ptr<IOxaOracleQueryHolder>& holder,
                                           bool forUpdate) override;

  // A key names a row when it is a non-empty text or a number of at least 0.
  static bool IsValidID(const QVariant& key);
  bool IsImageNull(const QVariant& key);

 private:
  void CheckID(const QVariant& key) const;
  void SetProperties(const QVariant& key);
  // A statement on the session with :key bound as the key's own kind of value.
  std::unique_ptr<db::Query> Prepare(const QString& sql, const QVariant& key) const;
  QString Accessor() const;

  std::shared_ptr<IOxaDBServices> m_services;
  QString m_table;
  QString m_keyColumn;
  QString m_imageColumn;
  bool m_useBFile = true;
};

}  // namespace oxa
