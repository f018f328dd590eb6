#pragma once
// The place picker "Stedvelger": finds places of the place register by ten fields (the user's own
// wildcards, % and _, kept), and hands the place the user double-clicks to the caller's callback,
// the dialog staying open so that several can be added; or makes a new place of the typed fields
// and hands that over, closing the dialog. The picker never writes the caller's link itself, and
// it commits nothing: the new place is part of the caller's transaction. A callback that cannot
// link the place raises: the picker says why and stays open, and a new place made for the link
// is undone with it.
//
// How a host uses it (the photo-sheet viewer, say):
//
//   TfrmStedVelger::VisStedVelger(GetDBServices(), [this](int stedID) { AddPlace(stedID); });
//
// The place register is the table "OXA_FELLES.STED" with its sequence "OXA_FELLES.STED_ID_SEQ",
// unless the host names another table of the same columns (its sequence is the table's name with
// "_ID_SEQ"). The ten texts typed are remembered for the next use in the program, from any viewer.

#include "oxa_viewers_imageframe_export.h"
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmStedVelger;
}

class QLineEdit;
class QTableWidget;

namespace oxa {

class IOxaDBServices;

class OXA_VIEWERS_IMAGEFRAME_EXPORT TfrmStedVelger : public QDialog {
  Q_OBJECT
 public:
  using TLeggTilSted = std::function<void(int stedID)>;
  static inline const QString DefaultTable = QStringLiteral("OXA_FELLES.STED");

  // Shows the dialog modally. Services and callback are required.
  static void VisStedVelger(const std::shared_ptr<IOxaDBServices>& services, TLeggTilSted callback,
                            const QString& table = DefaultTable);

  TfrmStedVelger(std::shared_ptr<IOxaDBServices> services, TLeggTilSted callback, const QString& table,
                 QWidget* parent = nullptr);
  ~TfrmStedVelger() override;

  // The commands, as the tool bar runs them; errors raise.
  void UtforSok();
  void BlankUt();
  // The current row's place to the callback.
  void LeggTilGjeldende();
  void NyttSted();
  void LesFraGjeldendeRad();

  // The ten edits in the order of the columns NASJON, FYLKE, KOMMUNE, LOKALITET, ADRESSE, OMRAADE,
  // GAARDSNAVN, PRESTEGJELD, GNR, BNR.
  QList<QLineEdit*> Edits() const;
  QTableWidget* Grid() const;
  // The last search's statement, as sent (the texts as binds).
  QString LastSql() const { return m_lastSql; }
  // The ten remembered texts.
  static QStringList RememberedValues();

 private:
  template <class F>
  void Guarded(F&& f);

  std::unique_ptr<Ui::TfrmStedVelger> ui;
  std::shared_ptr<IOxaDBServices> m_services;
  TLeggTilSted m_callback;
  QString m_table;
  QString m_lastSql;
};

}  // namespace oxa
