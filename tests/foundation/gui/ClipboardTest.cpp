// Table objects on the clipboard: the lines, the bytes of the private format both ways, two
// owners handing objects to each other, and what the clipboard held before.
#include "MetaDataTestSupport.h"

#include "OXA_MetaDataModel.h"
#include "OXA_ObjectListClasses.h"
#include "Oxa_ClipBrd.h"

#include <QtCore/QMimeData>
#include <QtCore/QtEndian>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

QByteArray formatBytes(const QByteArray& text) {
  QByteArray bytes(4, '\0');
  bytes += text;
  qToLittleEndian<qint32>(qint32(bytes.size()), bytes.data());
  return bytes;
}

// A window that copies and pastes objects, as the search windows do.
class ObjectWindow : public QWidget {
 public:
  explicit ObjectWindow(IOXAMetaData& model) : m_model(model) {}
  void copy(IOxaTableObjectIterator& objects) {
    TOxaTableObjectsClipboardObject clip;
    clip.AddObjects(objects);
    clip.SaveToClipboard();
  }
  // "A:1 B:2" of what the clipboard offers.
  QString paste() {
    TOxaTableObjectsClipboardObject clip;
    clip.LoadFromClipboard();
    auto it = clip.CreateIterator(m_model);
    QStringList out;
    for (bool more = it->First(); more; more = it->Next())
      out << it->CurrentTable()->GetNameWithoutSchema() + QLatin1Char(':') + it->CurrentObjectID();
    return out.join(QLatin1Char(' '));
  }

 private:
  IOXAMetaData& m_model;
};

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startMetaDataModules();
    InitOxa_ClipBrd();
    FakeMetaData rows;
    rows.addTable(12, QStringLiteral("S.A"), {}, 0, {}, QStringLiteral("ID"));
    rows.addTable(3, QStringLiteral("S.B"), {}, 0, {}, QStringLiteral("ID"));
    rows.addField(121, 12, QStringLiteral("ID"));
    rows.addField(31, 3, QStringLiteral("ID"));
    model = TOXAMetaData::Create();
    model->BuildFromDatabaseConnection(rows.connection(), 1);
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override { FinalizeOxa_ClipBrd(); }
  static QByteArray clipboardBytes() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime ? mime->data(OxaTableObjectsClipboardMimeType()) : QByteArray();
  }

  std::shared_ptr<TOXAMetaData> model;
};

TEST_F(ClipboardTest, LinesPerTableAndTheirKeys) {
  TOxaTableObjectsClipboardObject clip;
  clip.AddObjects(12, {QStringLiteral("101"), QStringLiteral("102")});
  clip.AddObject(3, QStringLiteral("7"));
  EXPECT_EQ(clip.Lines(), (QStringList{"12#101#102#", "3#7#"}));
  EXPECT_EQ(clip.IndexOfTable(3), 1);
  EXPECT_EQ(clip.IndexOfTable(1), -1);  // "12" does not start with table 1
  clip.SaveToClipboard();

  TOxaTableObjectsClipboardObject pasted;
  pasted.AddObject(99, QStringLiteral("stale"));
  pasted.LoadFromClipboard();
  const struct {
    int table;
    QStringList keys;
  } cases[] = {{12, {"101", "102"}}, {3, {"7"}}, {99, {}}};
  for (const auto& c : cases) {
    QStringList keys{QStringLiteral("x")};
    pasted.GetObjectIDs(c.table, keys);
    EXPECT_EQ(keys, c.keys) << c.table;
  }
}

TEST_F(ClipboardTest, TheFormatsBytesAreTheSameBothWays) {
  TOxaTableObjectsClipboardObject clip;
  clip.AddObjects(12, {QStringLiteral("101"), QStringLiteral("102")});
  clip.AddObject(3, QStringLiteral("7"));
  clip.SaveToClipboard();
  EXPECT_TRUE(OxaTableObjectsClipboardMimeType().contains(QStringLiteral("OxaTableObjectsClipboardObject")));
  const QByteArray expected = formatBytes("12#101#102#\r\n3#7#\r\n");
  EXPECT_EQ(clipboardBytes(), expected);
  EXPECT_EQ(qFromLittleEndian<qint32>(expected.constData()), 4 + 19);

  // Bytes put there by another program, in a block larger than what is stored in it.
  auto* mime = new QMimeData;
  mime->setData(OxaTableObjectsClipboardMimeType(), formatBytes("5#a#b#\r\n") + QByteArray("\0\0garbage", 9));
  QGuiApplication::clipboard()->setMimeData(mime);
  TOxaTableObjectsClipboardObject pasted;
  pasted.LoadFromClipboard();
  EXPECT_EQ(pasted.Lines(), (QStringList{"5#a#b#"}));
  // And what it saves again is byte for byte what was stored.
  pasted.SaveToClipboard();
  EXPECT_EQ(clipboardBytes(), formatBytes("5#a#b#\r\n"));
}

TEST_F(ClipboardTest, WhatTheClipboardHeldBeforeDecides) {
  const struct {
    const char* what;
    std::function<void()> put;
    bool hasFormat;
    QStringList lines;
  } cases[] = {
      {"text only", [] { QGuiApplication::clipboard()->setText(QStringLiteral("12#101#")); }, false, {}},
      {"nothing", [] { QGuiApplication::clipboard()->clear(); }, false, {}},
      {"four bytes",
       [] {
         auto* m = new QMimeData;
         m->setData(OxaTableObjectsClipboardMimeType(), formatBytes(""));
         QGuiApplication::clipboard()->setMimeData(m);
       },
       true,
       {}},
      {"objects",
       [] {
         TOxaTableObjectsClipboardObject c;
         c.AddObject(3, QStringLiteral("9"));
         c.SaveToClipboard();
       },
       true,
       {"3#9#"}},
  };
  for (const auto& c : cases) {
    c.put();
    EXPECT_EQ(TOxaTableObjectsClipboardObject::HasFormat(), c.hasFormat) << c.what;
    TOxaTableObjectsClipboardObject clip;
    clip.AddObject(1, QStringLiteral("old"));
    clip.LoadFromClipboard();
    EXPECT_EQ(clip.Lines(), c.lines) << c.what;
  }
  // Saving drops the text that was there.
  QGuiApplication::clipboard()->setText(QStringLiteral("tekst"));
  TOxaTableObjectsClipboardObject clip;
  clip.AddObject(3, QStringLiteral("1"));
  clip.SaveToClipboard();
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText());
}

TEST_F(ClipboardTest, ObjectsGoFromOneWindowToAnotherAndBack) {
  TOxaMetaData_Table* a = model->FindTableByID(12);
  TOxaMetaData_Table* b = model->FindTableByID(3);
  ObjectWindow first(*model), second(*model);
  TOxaSimpleTableObjectIterator found;
  found.Add(a, QStringLiteral("101"));
  found.Add(b, QStringLiteral("7"));
  found.Add(a, QStringLiteral("102"));
  first.copy(found);
  const QByteArray sent = clipboardBytes();
  // Grouped by table, in the order the tables came.
  EXPECT_EQ(second.paste(), QStringLiteral("A:101 A:102 B:7"));
  // The second window copies what it got; the first pastes the same objects, from the same bytes.
  TOxaSimpleTableObjectIterator got;
  got.Add(a, QStringLiteral("101"));
  got.Add(a, QStringLiteral("102"));
  got.Add(b, QStringLiteral("7"));
  second.copy(got);
  EXPECT_EQ(clipboardBytes(), sent);
  EXPECT_EQ(first.paste(), QStringLiteral("A:101 A:102 B:7"));
  // Lines of tables this model does not hold are left out.
  TOxaTableObjectsClipboardObject foreign;
  foreign.AddObject(77, QStringLiteral("1"));
  foreign.AddObject(3, QStringLiteral("2"));
  foreign.SaveToClipboard();
  EXPECT_EQ(first.paste(), QStringLiteral("B:2"));
}

}  // namespace
