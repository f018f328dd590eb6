#pragma once
// The photo package of a photo-sheet schema, and what a photo upload may carry for a photo sheet.
//
// Each photo-sheet schema names its own photo package through its function
// GET_PHOTO_PACKAGE_NAME; the wrapper asks once, checks the answer as a name (the package-call
// helper does) and calls the package's routines on the viewer's session. Nothing here commits but
// Commit.
//
// The custom data of a photo upload is a place and a subject description; the wrapper edits them
// in a small form (TfrmFotoArk1_PhotoUploaderCustomData) with the place picker.

#include "oxa_viewers_fotoark_export.h"
#include "OXA_Basis.h"

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TfrmFotoArk1_PhotoUploaderCustomData;
}

namespace oxa {

class IOxaDBServices;
class TOxaMetaData_Table;

// What a photo upload carries for a photo sheet.
class IOxaPhotoUploadingCustomData : public IInterface {
 public:
  virtual int GetStedID() = 0;
  virtual void SetStedID(int id) = 0;
  virtual QString GetMotivbeskrivelse() = 0;
  virtual void SetMotivbeskrivelse(const QString& text) = 0;
};
OXA_VIEWERS_FOTOARK_EXPORT std::shared_ptr<IOxaPhotoUploadingCustomData> LagFotoarkCustomData(
    int stedID = 0, const QString& motiv = {});

class IOxaPhotoUploadingCustomDataProvider : public IInterface {
 public:
  // The user edits the data in a form; false when he cancels (the result is then the data given).
  virtual bool EditCustomData(std::shared_ptr<IOxaPhotoUploadingCustomData> data,
                              std::shared_ptr<IOxaPhotoUploadingCustomData>& result) = 0;
};

class IFotoPakkeWrapper : public IInterface {
 public:
  virtual void Commit() = 0;
  virtual void FjernArkivkort(qint64 fotoarkID) = 0;
  virtual void FotoarkRappHtml(qint64 fotoarkID, QString& html) = 0;
};

class TFotoPakkeWrapper : public IFotoPakkeWrapper, public IOxaPhotoUploadingCustomDataProvider {
 public:
  // Both are required. A schema that names no package: "Metoden GET_PHOTO_PACKAGE_NAME må
  // implementeres i skjemaet: " + schema.
  TFotoPakkeWrapper(std::shared_ptr<IOxaDBServices> services, TOxaMetaData_Table* table);

  void Commit() override;
  void FjernArkivkort(qint64 fotoarkID) override;
  void FotoarkRappHtml(qint64 fotoarkID, QString& html) override;
  bool EditCustomData(std::shared_ptr<IOxaPhotoUploadingCustomData> data,
                      std::shared_ptr<IOxaPhotoUploadingCustomData>& result) override;

  QString PakkeNavn() const { return m_pakke; }

 private:
  std::shared_ptr<IOxaDBServices> m_services;
  TOxaMetaData_Table* m_table;
  QString m_pakke;
};

// The custom data's form: the subject in a memo, the place as one line, picked with the place
// picker of the schema's place table.
class TfrmFotoArk1_PhotoUploaderCustomData : public QDialog {
  Q_OBJECT
 public:
  // Services are required; the place table is "<schema>.STED".
  static bool EditCustomData(const std::shared_ptr<IOxaDBServices>& services, const QString& stedTabell,
                             std::shared_ptr<IOxaPhotoUploadingCustomData> data,
                             std::shared_ptr<IOxaPhotoUploadingCustomData>& result);

  TfrmFotoArk1_PhotoUploaderCustomData(std::shared_ptr<IOxaDBServices> services, QString stedTabell,
                                       QWidget* parent = nullptr);
  ~TfrmFotoArk1_PhotoUploaderCustomData() override;

  void SetSted(int stedID);
  int Sted() const { return m_stedID; }

 private:
  std::unique_ptr<Ui::TfrmFotoArk1_PhotoUploaderCustomData> ui;
  std::shared_ptr<IOxaDBServices> m_services;
  QString m_stedTabell;
  int m_stedID = 0;
};

}  // namespace oxa
