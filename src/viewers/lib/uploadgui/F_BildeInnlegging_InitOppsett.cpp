/*
 * Lets the user fill in starting values for new objects of a table, in a property grid arranged by
 * a chosen layout, and gives them back as XML. SettOpp has to come first, since it creates the
 * builder and the inspector that the other steps use; until then a layout change does nothing and
 * the XML is empty. The typed values stay in the inspector: each request for XML makes a fresh
 * layout object and has the inspector save into it.
 */
#include "F_BildeInnlegging_InitOppsett.h"

#include "F_SearchTreeLayoutEditor.h"
#include "L1misc.h"
#include "OXA_Basis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_MetaData_QueryForm.h"
#include "OXA_PhotoUploading.h"
#include "OXA_QuerySystem.h"
#include "OXA_SearchTreeLayout.h"
#include "ui_F_BildeInnlegging_InitOppsett.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

TfraBildeInnlegging_InitOppsett::TfraBildeInnlegging_InitOppsett(std::shared_ptr<IOxaDBServices> services,
                                                                 QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_ui(std::make_unique<Ui::TfraBildeInnlegging_InitOppsett>()) {
  OXA_ASSERT(m_services != nullptr);
  m_ui->setupUi(this);
  m_ui->splitter->setStretchFactor(0, 3);
  m_ui->splitter->setStretchFactor(1, 1);
  connect(m_ui->cboLayout, &QComboBox::currentIndexChanged, this, [this] {
    if (m_builder) RunHandled([this] { VisLayout(); });
  });
  connect(m_ui->btnRedigerOppsett, &QPushButton::clicked, this, [this] { RunHandled([this] { RedigerOppsett(); }); });
  connect(m_ui->btnTest, &QPushButton::clicked, this,
          [this] { RunHandled([this] { m_ui->memTest->setPlainText(XML()); }); });
}

TfraBildeInnlegging_InitOppsett::~TfraBildeInnlegging_InitOppsett() = default;

widgets::PropertyGrid* TfraBildeInnlegging_InitOppsett::Inspector() const { return m_ui->dxInspector1; }

void TfraBildeInnlegging_InitOppsett::SettOpp(const std::shared_ptr<IOXAMetaData>& model, TOxaMetaData_Table* table) {
  OXA_ASSERT(model != nullptr && table != nullptr);
  m_model = model;
  m_table = table;
  m_builder = CreateQueryBuilder(model, table);
  m_inspector = std::make_shared<TOxaQueryInspector>(m_services);
  m_inspector->SetInspector(m_ui->dxInspector1);
  // The test button and its memo are for whoever sets the frame up with Ctrl held down.
  const bool test = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
  m_ui->btnTest->setVisible(test);
  m_ui->memTest->setVisible(test);
  FyllLayoutListe();
  VisLayout();
}

void TfraBildeInnlegging_InitOppsett::FyllLayoutListe() {
  OXA_ASSERT(m_table != nullptr);
  const QVariant valgt = m_ui->cboLayout->currentData();
  QList<QPair<QString, int>> layouts;
  m_table->GetInitObjectLayouts(layouts);
  {
    // Clearing and refilling would fire currentIndexChanged and load layouts midway; the callers
    // run VisLayout once afterwards instead.
    const QSignalBlocker blocker(m_ui->cboLayout);
    m_ui->cboLayout->clear();
    for (const auto& [navn, id] : layouts) m_ui->cboLayout->addItem(navn, id);
    // The choice is found again by id, not by position: with ids 4, 7 and 9 and 7 chosen, removing
    // 4 moves 7 to index 0 and it stays chosen. If 7 is gone the first layout is taken, and an
    // empty list gives -1.
    const int index = valgt.isValid() ? m_ui->cboLayout->findData(valgt) : -1;
    m_ui->cboLayout->setCurrentIndex(index >= 0 ? index : (layouts.isEmpty() ? -1 : 0));
  }
}

std::shared_ptr<IOxaInitObjectLayout> TfraBildeInnlegging_InitOppsett::NyLayout() {
  OXA_ASSERT(m_builder != nullptr);
  const QVariant id = m_ui->cboLayout->currentData();
  // No layout is chosen, as with an empty list: the object is then built from the root node alone,
  // without loading a stored layout.
  if (!id.isValid()) return std::make_shared<TOxaInitObjectLayout>(m_builder->GetRootNode());
  auto layout = std::make_shared<TOxaInitObjectLayout>(m_model);
  layout->LoadFromDatabase(m_builder->GetRootNode(), id.toInt());
  return layout;
}

void TfraBildeInnlegging_InitOppsett::VisLayout() {
  auto layout = NyLayout();
  m_inspector->LoadFromInitObjectLayout(layout.get());
  m_ui->dxInspector1->expandAll();
}

QString TfraBildeInnlegging_InitOppsett::XML() {
  if (!m_builder) return {};
  // Finish an edit still open, so the value typed last is part of the card.
  m_ui->dxInspector1->postEditor();
  auto layout = NyLayout();
  m_inspector->SaveToInitObjectLayout(layout.get());
  return layout->GetXML();
}

std::shared_ptr<IOxaXMLHolder> TfraBildeInnlegging_InitOppsett::GetXMLHolder() {
  return std::make_shared<TOxaXMLHolder>(XML().toUtf8());
}

void TfraBildeInnlegging_InitOppsett::RedigerOppsett() {
  OXA_ASSERT(m_table != nullptr);
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Rediger oppsett"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* editor = new TfrmSearchTreeLayoutEditor(&dialog);
  layout->addWidget(editor);
  editor->InitEditor(m_model, m_table, false);
  dialog.resize(800, 600);
  // How the dialog was closed is not looked at: the list and the grid are reloaded in any case, so
  // that layouts added, renamed or removed meanwhile show up.
  ExecModalDialog(dialog);
  FyllLayoutListe();
  VisLayout();
}

}  // namespace oxa
