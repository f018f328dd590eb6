/*
 * Edits one case record on top of a base viewer that supplies the field links and the opening of
 * the data. The constructor ties each widget to its column and hands over the six actions.
 * ConnectToDatabase gives the package object its session before it opens the data set.
 * CreateNewObject depends on that object, so a connection with a session must come first.
 */
#include "OXAV_MuseumSystemSak.h"

#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OxaMuseumSystemsakPackage.h"
#include "db/DataSet.h"
#include "ui_OXAV_MuseumSystemSak.h"

namespace oxa {

// The documentation section, IT, the stores, the photo studio and the users' working group.
const QStringList TOXAV_MuseumSystemSak::ResponsibleUnits = {QStringLiteral("DOK"), QStringLiteral("IKT"),
                                                             QStringLiteral("MAG"), QStringLiteral("FOTO"),
                                                             QStringLiteral("BRGR")};

TOXAV_MuseumSystemSak::TOXAV_MuseumSystemSak(QWidget* parent)
    : TOxaSystemSakViewerBase(parent, QStringLiteral("OXAV_MuseumSystemSak")),
      ui(std::make_unique<Ui::TOXAV_MuseumSystemSak>()) {
  ui->setupUi(this);
  ui->edtSaksnr->setReadOnly(true);
  ui->cboAnsvarlig->addItems(ResponsibleUnits);
  // Filling an empty combo box makes its first entry current, here "DOK". Index -1 clears that, so
  // no unit looks chosen before a record is loaded.
  ui->cboAnsvarlig->setCurrentIndex(-1);
  Links->link(ui->edtSaksnr, QStringLiteral("SAKSNR"));
  Links->link(ui->memGjenstander, QStringLiteral("GJENSTANDER"));
  Links->link(ui->memBeskrivelse, QStringLiteral("BESKRIVELSE"));
  Links->link(ui->memForslag, QStringLiteral("FORSLAG"));
  Links->link(ui->memLosning, QStringLiteral("LOSNING"));
  Links->link(ui->edtPrioritering, QStringLiteral("PRIORITERING"));
  Links->link(ui->edtStatus, QStringLiteral("STATUS"));
  Links->link(ui->dteInnmeldtdato, QStringLiteral("INNMELDTDATO"));
  Links->link(ui->dteLosningsdato, QStringLiteral("LOSNINGSDATO"));
  Links->link(ui->dteStatusdato, QStringLiteral("STATUSDATO"));
  Links->link(ui->edtKategori, QStringLiteral("KATEGORI"));
  Links->link(ui->cboAnsvarlig, QStringLiteral("ANSVARLIG"));
  Links->link(ui->edtVariantAv, QStringLiteral("VARIANT_AV"));
  Links->link(ui->memPelkonkommentar, QStringLiteral("PELKONKOMMENTAR"));
  Links->link(ui->dtePelkonkommentardato, QStringLiteral("PELKONKOMMENTARDATO"));
  Links->link(ui->memHolvkommentar, QStringLiteral("HOLVKOMMENTAR"));
  Links->link(ui->dteHolvkommentardato, QStringLiteral("HOLVKOMMENTARDATO"));
  Links->link(ui->memTalmekkommentar, QStringLiteral("TALMEKKOMMENTAR"));
  Links->link(ui->dteTalmekkommentardato, QStringLiteral("TALMEKKOMMENTARDATO"));
  SetUpActions(ui->actNy, ui->actLagre, ui->actRollback, ui->actSlett, ui->actForrige, ui->actNeste);
}

TOXAV_MuseumSystemSak::~TOXAV_MuseumSystemSak() = default;

void TOXAV_MuseumSystemSak::ConnectToDatabase() {
  TOxaSystemSakViewerBase::ConnectToDatabase();
  db::Session* session = FindDBSession(GetDBServices().get());
  // Without a session the viewer stops here: no package object is made and no data set is opened.
  if (!session) return;
  // The package object is made once and reused on a later connection, while the session is set
  // anew each time.
  if (!MuseumSystemsak) MuseumSystemsak = new TOxaMuseumSystemsak(this);
  MuseumSystemsak->SetSession(session);
  SetActionTexts();
  OpenDataSet();
  UpdateActions();
}

QString TOXAV_MuseumSystemSak::CreateNewObject() {
  OXA_ASSERT(MuseumSystemsak != nullptr);
  const QVariant id = MuseumSystemsak->NewSak(QVariant());
  FocusAfterShow = ui->memGjenstander;
  // A null id becomes an empty string, because toLongLong would turn it into 0 and give the key
  // "0". An id of 42 gives "42".
  return id.isNull() ? QString() : QString::number(id.toLongLong());
}

}  // namespace oxa
