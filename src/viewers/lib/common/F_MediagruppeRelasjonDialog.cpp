/*
 * Lets the user choose one relation role from a two-column list and hands its id back to the
 * caller. VelgMediagruppeRelasjon builds the dialog, lets FirstShowing pick between the standard
 * roles and all of them, runs it modally and reads the id from the selected row. The constructor
 * leaves the list empty, so the first filling must come before the dialog is shown. The choice
 * lives in the list's selection, and m_preselectedID carries it over each refill.
 */
#include "F_MediagruppeRelasjonDialog.h"

#include "ui_F_MediagruppeRelasjonDialog.h"

#include "L1misc.h"
#include "OXA_PhotoUploading.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>

namespace oxa {

namespace {
// Where Fill stores the role's id on the first column's item, and where SelectedID reads it back.
constexpr int kIdRole = Qt::UserRole;
}

TfrmMediagruppeRelasjonDialog::TfrmMediagruppeRelasjonDialog(const std::shared_ptr<IOxaDBServices>& services,
                                                             int preselectedID, QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::TfrmMediagruppeRelasjonDialog>()),
      m_services(services),
      m_preselectedID(preselectedID) {
  OXA_ASSERT(m_services != nullptr);
  ui->setupUi(this);
  // The chosen role stays marked when the list does not have the focus.
  QPalette palette = ui->lvRelasjoner->palette();
  for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  ui->lvRelasjoner->setPalette(palette);
  ui->lvRelasjoner->horizontalHeader()->resizeSection(0, 150);
  // One line a role, as a report list has it.
  ui->lvRelasjoner->verticalHeader()->setDefaultSectionSize(ui->lvRelasjoner->fontMetrics().height() + 6);
  // Bound to clicked, which setChecked does not emit, so checking the box from code never calls
  // the handler again.
  connect(ui->chkVisAlle, &QCheckBox::clicked, this, [this] { RunHandled([this] { CheckBoxClicked(); }); });
  connect(ui->lvRelasjoner, &QTableWidget::cellDoubleClicked, this, [this](int, int) { accept(); });
  connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui->btnAvbryt, &QPushButton::clicked, this, [this] {
    // With the selection gone, SelectedID answers 0 after this button.
    ui->lvRelasjoner->clearSelection();
    reject();
  });
}

TfrmMediagruppeRelasjonDialog::~TfrmMediagruppeRelasjonDialog() = default;

// An id that the role list does not know counts as standard, so an outdated id does not open the
// full list.
bool TfrmMediagruppeRelasjonDialog::IsStandard(int id) {
  std::shared_ptr<IOxaMediagruppeRelasjoner> roller;
  GetMediagruppeRoller(m_services, roller);
  std::shared_ptr<IOxaMediagruppeRolle> role;
  return !roller->FindByID(id, false, role) || role->ErStandard();
}

void TfrmMediagruppeRelasjonDialog::FirstShowing() {
  if (m_preselectedID > 0 && !IsStandard(m_preselectedID)) {
    // A role that is not standard can only be shown among all of them.
    ui->chkVisAlle->setChecked(true);
    Fill(true);
  } else {
    Fill(false);
  }
}

int TfrmMediagruppeRelasjonDialog::SelectedID() const {
  // The selection may hold cells of either column, so the id is fetched through the row's first
  // cell.
  const QList<QTableWidgetItem*> selected = ui->lvRelasjoner->selectedItems();
  if (selected.isEmpty()) return 0;
  QTableWidgetItem* first = ui->lvRelasjoner->item(selected.first()->row(), 0);
  return first ? first->data(kIdRole).toInt() : 0;
}

void TfrmMediagruppeRelasjonDialog::Fill(bool allRoles) {
  // Remembered before the rows are removed. Without a selection the earlier id stands.
  if (!ui->lvRelasjoner->selectedItems().isEmpty()) m_preselectedID = SelectedID();
  std::shared_ptr<IOxaMediagruppeRelasjoner> roller;
  GetMediagruppeRoller(m_services, roller);
  QTableWidget* list = ui->lvRelasjoner;
  list->clearContents();
  list->setRowCount(0);
  int chosenRow = -1;
  for (int i = 0; i < roller->Count(); ++i) {
    std::shared_ptr<IOxaMediagruppeRolle> role;
    roller->GetItem(i, role);
    if (!allRoles && !role->ErStandard()) continue;
    QString navn;
    QString beskrivelse;
    role->GetNavn(navn);
    role->GetBeskrivelse(beskrivelse);
    const int row = list->rowCount();
    list->insertRow(row);
    auto* caption = new QTableWidgetItem(navn);
    caption->setData(kIdRole, role->GetID());
    list->setItem(row, 0, caption);
    auto* description = new QTableWidgetItem(beskrivelse);
    description->setToolTip(beskrivelse);
    list->setItem(row, 1, description);
    if (m_preselectedID > 0 && role->GetID() == m_preselectedID) chosenRow = row;
  }
  // When the remembered role is not listed, the first row is chosen instead. Only an empty list is
  // left with nothing selected.
  if (chosenRow < 0 && list->rowCount() > 0) chosenRow = 0;
  if (chosenRow >= 0) {
    list->selectRow(chosenRow);
    list->setCurrentCell(chosenRow, 0);
  }
}

void TfrmMediagruppeRelasjonDialog::CheckBoxClicked() {
  const bool all = ui->chkVisAlle->isChecked();
  if (!all) {
    const int selected = SelectedID();
    if (selected > 0) {
      m_preselectedID = selected;
      if (!IsStandard(selected)) {
        // A chosen role that is not standard keeps every role in view.
        ui->chkVisAlle->setChecked(true);
        // The list already holds every role, so no refill is needed.
        return;
      }
    }
  }
  Fill(all);
}

int VelgMediagruppeRelasjon(const std::shared_ptr<IOxaDBServices>& services, int preselectedID, QWidget* parent) {
  OXA_ASSERT(services != nullptr);
  if (!parent) parent = QApplication::activeWindow();
  TfrmMediagruppeRelasjonDialog dialog(services, preselectedID, parent);
  dialog.FirstShowing();
  // Cancelling leaves by exception, so the id is read only after an accepted dialog.
  if (ExecModalDialog(dialog) != QDialog::Accepted) RaiseAbort();
  return dialog.SelectedID();
}

}  // namespace oxa
