/*
 * Two parts share the database services here: a wrapper that calls the photo package a schema
 * names for itself, and a modal form that edits a place id and a subject text. The wrapper's
 * constructor has to obtain the package name before a routine can be called. Its EditCustomData
 * passes the services and the schema's place table on to the form, where SetSted keeps the place
 * id and the line shown for it in step. What the user accepts comes back as a new data object.
 */
#include "U_FotoPakkeWrapper.h"

#include "ui_U_FotoPakkeWrapper.h"

#include "F_StedVelger.h"
#include "L1PackageCall.h"
#include "L1SqlNames.h"
#include "L1basis.h"
#include "L1misc.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "db/Query.h"

namespace oxa {

namespace {

// Plain values in memory: the setters reach neither the database nor an open form.
class TFotoarkCustomData final : public IOxaPhotoUploadingCustomData {
 public:
  TFotoarkCustomData(int sted, QString motiv) : m_sted(sted), m_motiv(std::move(motiv)) {}
  int GetStedID() override { return m_sted; }
  void SetStedID(int id) override { m_sted = id; }
  QString GetMotivbeskrivelse() override { return m_motiv; }
  void SetMotivbeskrivelse(const QString& text) override { m_motiv = text; }

 private:
  int m_sted;
  QString m_motiv;
};

}  // namespace

std::shared_ptr<IOxaPhotoUploadingCustomData> LagFotoarkCustomData(int stedID, const QString& motiv) {
  return std::make_shared<TFotoarkCustomData>(stedID, motiv);
}

TFotoPakkeWrapper::TFotoPakkeWrapper(std::shared_ptr<IOxaDBServices> services, TOxaMetaData_Table* table)
    : m_services(std::move(services)), m_table(table) {
  OXA_ASSERT(m_services != nullptr);
  OXA_ASSERT(m_table != nullptr);
  const QString skjema = m_table->SKJEMA();
  // The schema's name comes from the model: it shapes the statement only as a plain name.
  if (IsPlainSqlName(skjema))
    m_pakke = m_services->SelectString(QStringLiteral("select ") + skjema +
                                       QStringLiteral(".GET_PHOTO_PACKAGE_NAME() from dual"));
  // A schema name that is not plain sends no query at all, so the package name stays empty and
  // ends in the same message as a schema whose function answers with nothing.
  OXA_ASSERT_MSG(!m_pakke.trimmed().isEmpty(),
                 QStringLiteral("Metoden GET_PHOTO_PACKAGE_NAME må implementeres i skjemaet: ") + skjema);
  // The check above trimmed only a copy; an answer of " FOTO_PK " has to be called as "FOTO_PK".
  m_pakke = m_pakke.trimmed();
}

void TFotoPakkeWrapper::Commit() { m_services->Commit(); }

// The removal is not committed here; the caller does that with Commit.
void TFotoPakkeWrapper::FjernArkivkort(qint64 fotoarkID) {
  TPackageCall call(MustGetDBSession(m_services.get()), m_pakke, QStringLiteral("FJERN_ARKIVKORT"));
  call.in(QStringLiteral("V_FOTOARK_ID"), fotoarkID, db::DataType::Integer).execute();
}

void TFotoPakkeWrapper::FotoarkRappHtml(qint64 fotoarkID, QString& html) {
  TPackageCall call(MustGetDBSession(m_services.get()), m_pakke, QStringLiteral("FOTOARK_RAPP_HTML"));
  call.in(QStringLiteral("V_FOTOARK_ID"), fotoarkID, db::DataType::Integer)
      .out(QStringLiteral("V_FOTOARK_HTML"), db::DataType::Text)
      .layout(TPackageCall::Layout::OneParameterALine)
      .execute();
  // Assigned only after execute has returned, so a call that throws leaves the caller's string as
  // it was.
  html = call.value(QStringLiteral("V_FOTOARK_HTML")).toString();
}

bool TFotoPakkeWrapper::EditCustomData(std::shared_ptr<IOxaPhotoUploadingCustomData> data,
                                       std::shared_ptr<IOxaPhotoUploadingCustomData>& result) {
  // For the schema OXA_FOTOARK the table becomes OXA_FOTOARK.STED, the qualified form that SetSted
  // checks for.
  return TfrmFotoArk1_PhotoUploaderCustomData::EditCustomData(m_services, m_table->SKJEMA() + QStringLiteral(".STED"),
                                                              std::move(data), result);
}

// ---- The custom data's form ---------------------------------------------------------------------

TfrmFotoArk1_PhotoUploaderCustomData::TfrmFotoArk1_PhotoUploaderCustomData(std::shared_ptr<IOxaDBServices> services,
                                                                           QString stedTabell, QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TfrmFotoArk1_PhotoUploaderCustomData>()),
      m_services(std::move(services)),
      m_stedTabell(std::move(stedTabell)) {
  ui->setupUi(this);
  ui->btnOK->setDefault(true);
  connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui->btnAvbryt, &QPushButton::clicked, this, &QDialog::reject);
  // Zero means no place, and SetSted then empties the line as well.
  connect(ui->btnIkkeSted, &QPushButton::clicked, this, [this] { SetSted(0); });
  // The picker gives its choice back through the callback, so a picked place takes the same way
  // through SetSted as one loaded from the data.
  connect(ui->btnVisStedvelger, &QPushButton::clicked, this, [this] {
    RunHandled([this] {
      TfrmStedVelger::VisStedVelger(
          m_services, [this](int id) { SetSted(id); }, m_stedTabell);
    });
  });
}

TfrmFotoArk1_PhotoUploaderCustomData::~TfrmFotoArk1_PhotoUploaderCustomData() = default;

// Keeps the id and its readable line together. Zero and negative ids both end as 0 with an empty
// line, so -1 is stored as 0 and no query is run.
void TfrmFotoArk1_PhotoUploaderCustomData::SetSted(int stedID) {
  m_stedID = stedID;
  if (stedID <= 0) {
    m_stedID = 0;
    ui->edtSted->clear();
    return;
  }
  // A table name cannot be a bind variable and is put into the statement as text, so it must be a
  // qualified name; the id itself is bound.
  OXA_ASSERT(IsQualifiedSqlName(m_stedTabell));
  db::Query q(MustGetDBSession(m_services.get()));
  // One line of the place's parts that are there; concat passes over the parts that are not, as
  // the server's || does not.
  q.setSql(
      QStringLiteral(
          "select concat(nvl2(nasjon, 'Nasjon: ' || nasjon || ' ', null), nvl2(fylke, 'Fylke: ' || fylke || '  ', null)\r\n"
          ", nvl2(kommune, 'Kommune: ' || kommune || '  ', null)\r\n"
          ", nvl2(prestegjeld, 'Prestegjeld: ' || prestegjeld || '  ', null)\r\n"
          ", nvl2(omraade, 'Område: ' || omraade || '  ', null)\r\n"
          ", nvl2(gaardsnavn, 'Gårdsnavn: ' || gaardsnavn || '  ', null)\r\n"
          ", nvl2(gnr, 'GNr: ' || gnr || '  ', null)\r\n"
          ", nvl2(bnr, 'BNr: ' || bnr || '  ', null)\r\n"
          ", nvl2(lokalitet, 'Lokalitet: ' || lokalitet || '  ', null)\r\n"
          ", nvl2(adresse, 'Adresse: ' || adresse || '  ', null))\r\n"
          "from %1 where sted_id=:sted_id")
          .arg(m_stedTabell));
  q.declareVariable(QStringLiteral("sted_id"), db::DataType::Integer);
  q.setVariable(QStringLiteral("sted_id"), stedID);
  q.execute();
  // With no row for the id the line is emptied, so it does not go on showing the place chosen
  // before.
  ui->edtSted->setText(q.eof() ? QString() : q.fieldAsString(0));
}

bool TfrmFotoArk1_PhotoUploaderCustomData::EditCustomData(const std::shared_ptr<IOxaDBServices>& services,
                                                          const QString& stedTabell,
                                                          std::shared_ptr<IOxaPhotoUploadingCustomData> data,
                                                          std::shared_ptr<IOxaPhotoUploadingCustomData>& result) {
  OXA_ASSERT(services != nullptr);
  // Set before the form opens, so that leaving it in any way but OK returns the given object, null
  // included.
  result = data;
  TfrmFotoArk1_PhotoUploaderCustomData form(services, stedTabell);
  // Null is accepted and gives an empty form without a place.
  if (data) {
    form.ui->memMotivbeskrivelse->setPlainText(data->GetMotivbeskrivelse());
    form.SetSted(data->GetStedID());
  }
  if (ExecModalDialog(form) != QDialog::Accepted) return false;
  // The object passed in is not changed: after OK it still holds its old place and text, and only
  // the result has the new ones.
  result = LagFotoarkCustomData(form.m_stedID, form.ui->memMotivbeskrivelse->toPlainText());
  return true;
}

}  // namespace oxa
