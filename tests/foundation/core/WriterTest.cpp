// The chunked text writer and the indenting writer.
#include "OXA_Writer_Imp.h"

#include "DbTestSupport.h"
#include "Exception.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace oxa;

namespace {

// Puts the writers through tables of cases and compares size, chunk count and text with a
// QByteArray put together by the same steps. The cases place the end of the text before, on and
// after chunk borders, because that is where writing and trimming have to move between chunks. A
// long random run then mixes writes, trims, resets and clears, and the file tests save into a
// temporary folder and read the bytes back. The indenting tests follow the level and the unit
// through the same writing calls. Writers are made inside the tests, so no state passes from one
// to another.
constexpr int kChunk = ToxaByteCollectorChunk::ChunkSize;

QByteArray bytes(int n, char c) { return QByteArray(n, c); }

// Tab is not a member. The random test counts its expected trims with this same set, so model and
// writer agree on what a blank is.
const TOxaByteSet kBlanks = OxaByteSet({'\r', '\n', ' '});

// Writes given as a list of pieces, then the size, the chunks in the chain and the text.
struct WriteCase {
  const char* name;
  // Each piece goes in with its own WriteString call, so piece borders and chunk borders can fall
  // in different places.
  QList<QByteArray> pieces;
  int size;
  // An unused writer already counts one chunk, so the lowest value here is 1, not 0.
  int chunks;
};

TEST(WriterTest, WritesFillChunksInOrder) {
  // The row of two 4096-byte pieces fixes the chunk size at 8192. A chunk that is exactly full
  // does not open the next one; one more byte does. The 16500 bytes of 8000 + 300 + 8200 pass the
  // two borders at 8192 and 16384 and leave 116 bytes in a third chunk.
  const WriteCase cases[] = {
      {"nothing", {}, 0, 1},
      {"an empty piece", {QByteArray()}, 0, 1},
      {"one byte", {"a"}, 1, 1},
      {"exactly one chunk", {bytes(kChunk, 'x')}, kChunk, 1},
      {"one chunk and one byte", {bytes(kChunk, 'x'), "y"}, kChunk + 1, 2},
      {"20000 bytes at once", {bytes(20000, 'z')}, 20000, 3},
      {"pieces across a border", {bytes(8000, 'a'), bytes(300, 'b'), bytes(8200, 'c')}, 16500, 3},
      {"a chunk filled by two pieces", {bytes(4096, 'a'), bytes(4096, 'b')}, kChunk, 1},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new writer per row, since chunks kept from an earlier row would spoil the count.
    auto w = std::make_shared<ToxaWriter>();
    QByteArray expected;
    for (const QByteArray& p : c.pieces) {
      w->WriteString(p);
      expected += p;
    }
    EXPECT_EQ(w->GetSize(), c.size);
    EXPECT_EQ(w->ChunkCount(), c.chunks);
    EXPECT_EQ(w->GetText(), expected);
  }
}

TEST(WriterTest, TwentyThousandBytesComeBackInOrder) {
  QByteArray data(20000, Qt::Uninitialized);
  // The letters repeat every 26 bytes, and 8192 is 2 more than a multiple of 26. The second chunk
  // therefore starts with 'O' where the first starts with 'A', so swapped or repeated chunks
  // change the text.
  for (int i = 0; i < data.size(); ++i) data[i] = char('A' + (i * 7) % 26);
  auto w = std::make_shared<ToxaWriter>();
  w->WriteBuffer(data.constData(), int(data.size()));
  EXPECT_EQ(w->ChunkCount(), 3);
  EXPECT_EQ(w->GetText(), data);
}

TEST(WriterTest, ResetKeepsTheChunksAndClearFreesThem) {
  auto w = std::make_shared<ToxaWriter>();
  w->WriteString(bytes(20000, 'a'));
  w->Reset();
  EXPECT_EQ(w->GetSize(), 0);
  EXPECT_TRUE(w->GetText().isEmpty());
  EXPECT_EQ(w->ChunkCount(), 3);
  // 17000 bytes are more than two chunks hold (16384), so this write needs the third kept chunk as
  // well.
  w->WriteString(bytes(17000, 'b'));
  EXPECT_EQ(w->ChunkCount(), 3) << "the kept chunks are reused";
  EXPECT_EQ(w->GetText(), bytes(17000, 'b'));
  w->Clear();
  EXPECT_EQ(w->ChunkCount(), 1);
  EXPECT_EQ(w->GetSize(), 0);
  // Shows that the one chunk left by Clear can be written to again.
  w->WriteString("ny");
  EXPECT_EQ(w->GetText(), QByteArray("ny"));
}

struct TrimCase {
  const char* name;
  QByteArray text;
  // Bytes taken off the end, which is also what TrimTrailing returns.
  int removed;
};

TEST(WriterTest, TrimTrailingRemovesOnlySetMembersAtTheEnd) {
  // For 8000 + 400 bytes the blanks lie 192 in the first chunk and 208 in the second, so the trim
  // must step back over the border. The row with 2 * kChunk + 5 line feeds ends 6 bytes into the
  // third chunk and shrinks to the single 'x' in the first.
  const TrimCase cases[] = {
      {"nothing to trim", "abc", 0},
      {"empty writer", "", 0},
      {"blanks and line ends", "abc \r\n \r\n", 6},
      {"a set member inside stays", "a b\r\nc ", 1},
      {"kept text closes a chunk, blanks fill the next", bytes(kChunk, 'x') + bytes(100, ' '), 100},
      {"kept text closes a chunk, the next chunk is full of blanks", bytes(kChunk, 'x') + bytes(kChunk, ' '), kChunk},
      {"blanks across a border", bytes(8000, 'x') + bytes(400, ' '), 400},
      {"blanks across two borders", QByteArray("x") + bytes(2 * kChunk + 5, '\n'), 2 * kChunk + 5},
      {"only set members", bytes(20000, ' '), 20000},
      {"one full chunk of blanks", bytes(kChunk, ' '), kChunk},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = std::make_shared<ToxaWriter>();
    w->WriteString(c.text);
    const int before = w->GetSize();
    EXPECT_EQ(w->TrimTrailing(kBlanks), c.removed);
    EXPECT_EQ(w->GetSize(), before - c.removed);
    const QByteArray kept = c.text.left(c.text.size() - c.removed);
    EXPECT_EQ(w->GetText(), kept);
    // The writer goes on from the trimmed end, and a second trim finds nothing.
    EXPECT_EQ(w->TrimTrailing(kBlanks), 0);
    // The new text must follow the kept text directly; trimmed bytes or a wrong write position
    // would show up between them.
    w->WriteString("END");
    EXPECT_EQ(w->GetText(), kept + "END");
    EXPECT_EQ(w->GetSize(), kept.size() + 3);
  }
}

// Random writes, trims, resets and clears against a plain byte array.
TEST(WriterTest, MatchesAPlainByteArrayUnderRandomUse) {
  // The fixed seed gives the same sequence on every run, so a reported step number can be reached
  // again.
  QRandomGenerator rng(20240611);
  auto w = std::make_shared<ToxaWriter>();
  QByteArray model;
  for (int step = 0; step < 3000; ++step) {
    // Of 100 values, 70 write, 25 trim, 3 reset and 2 clear. Emptying is rare, so the text has
    // time to grow over several chunks.
    const int op = int(rng.bounded(100));
    if (op < 70) {
      // About one write in ten may be up to 19999 bytes and cross chunk borders; the others are 0
      // to 39 bytes, empty ones included.
      const int n = rng.bounded(10) == 0 ? int(rng.bounded(20000)) : int(rng.bounded(40));
      QByteArray piece(n, Qt::Uninitialized);
      // Three of the five characters are in kBlanks, so trims often have something to remove.
      for (int i = 0; i < n; ++i) piece[i] = "ab \r\n"[rng.bounded(5)];
      w->WriteString(piece);
      model += piece;
    } else if (op < 95) {
      int expected = 0;
      while (expected < model.size() && kBlanks.test(uchar(model.at(model.size() - 1 - expected)))) ++expected;
      // Stops at the first difference, because writer and model would no longer hold the same text
      // in later steps.
      ASSERT_EQ(w->TrimTrailing(kBlanks), expected) << "step " << step;
      model.chop(expected);
    } else if (op < 98) {
      w->Reset();
      model.clear();
    } else {
      w->Clear();
      model.clear();
    }
    // Inside the loop just the size is compared; the text itself is compared once, after the last
    // step.
    ASSERT_EQ(w->GetSize(), model.size()) << "step " << step;
  }
  EXPECT_EQ(w->GetText(), model);
}

TEST(WriterTest, SaveToFileWritesExactlyTheTextIntoNewFolders) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // None of the folders a, b and c exists yet, so the save has to create the whole path.
  const QString name = dir.path() + QStringLiteral("/a/b/c/tekst.xml");
  auto w = std::make_shared<ToxaWriter>();
  // Longer than one chunk, with a line end and a non-ASCII letter. The file is read back without
  // text mode, so a changed line end or encoding would make the comparison fail.
  const QByteArray text = bytes(9000, 'q') + "\r\nslutt Ærlig";
  w->WriteString(text);
  w->SaveToFile(name);
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), text);
}

TEST(WriterTest, SaveToFileReplacesALongerFile) {
  QTemporaryDir dir;
  const QString name = dir.path() + QStringLiteral("/fil.txt");
  {
    // The inner scope closes the file, so its 50000 bytes are on disk before the writer opens the
    // same name.
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes(50000, 'o'));
  }
  auto w = std::make_shared<ToxaWriter>();
  w->WriteString("kort");
  // Overwriting without truncating would leave 49996 old bytes after "kort".
  w->SaveToFile(name);
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("kort"));
}

TEST(WriterTest, SaveToFileOfAnEmptyWriterLeavesTheFileAlone) {
  QTemporaryDir dir;
  const QString name = dir.path() + QStringLiteral("/fil.txt");
  {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("gammalt");
  }
  auto w = std::make_shared<ToxaWriter>();
  w->SaveToFile(name);
  // The same empty save to a path whose folders are missing; neither the file nor the folders may
  // appear.
  w->SaveToFile(dir.path() + QStringLiteral("/ny/mappe/fil.txt"));
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("gammalt"));
  EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/ny")).exists()) << "no folder is made for nothing";
}

TEST(WriterTest, SaveToFileWithoutAFolderFails) {
  auto w = std::make_shared<ToxaWriter>();
  w->WriteString("x");
  // A name with no folder part is refused with an exception instead of landing in the current
  // folder.
  EXPECT_THROW(w->SaveToFile(QStringLiteral("bare-namn.txt")), Exception);
}

// The indenting writer ----------------------------------------------------------------------------

TEST(IndentWriterTest, IndentLevelsAndUnits) {
  // Two pointers to one object: the level is read through the class, the other calls go through
  // the interface.
  auto w = std::make_shared<ToxaWriterWithIndentHandlingImp>();
  std::shared_ptr<IoxaWriterWithIndentHandling> i = w;
  EXPECT_EQ(i->GetIndentString(), QStringLiteral("   "));
  // At level 0 this has no effect; the level never becomes negative.
  i->Unindent();
  EXPECT_EQ(w->IndentLevel(), 0);
  i->WriteIndented(QStringLiteral("a"));
  EXPECT_EQ(i->GetText(), QByteArray("a")) << "at level 0 the indent is empty";

  i->Indent();
  i->WriteLn(QStringLiteral("linje"));
  EXPECT_EQ(i->GetText(), QByteArray("a   linje\r\n"));

  i->Indent();
  // The unit is applied when text is written, so the new one also counts for the two levels
  // already opened.
  i->SetIndentString(QStringLiteral("\t"));
  i->WriteIndented(QStringLiteral("x"));
  EXPECT_EQ(i->GetText(), QByteArray("a   linje\r\n\t\tx")) << "two tabs at level 2";

  // One Unindent more than there are levels. The extra one is not remembered, so the Indent below
  // gives level 1 and a single tab.
  i->Unindent();
  i->Unindent();
  i->Unindent();
  EXPECT_EQ(w->IndentLevel(), 0);
  i->Indent();
  i->WriteLn(QStringLiteral("y"));
  // The indent goes in front of each written piece even in the middle of a line, hence the tab
  // between x and y.
  EXPECT_EQ(i->GetText(), QByteArray("a   linje\r\n\t\tx\ty\r\n"));
}

TEST(IndentWriterTest, ResetAndClearStartAtLevelZeroAndKeepTheUnit) {
  auto w = std::make_shared<ToxaWriterWithIndentHandlingImp>();
  std::shared_ptr<IoxaWriter> base = w;
  w->SetIndentString(QStringLiteral("--"));
  w->Indent();
  w->Indent();
  base->Reset();  // through the base contract, reaching the indenting writer's Reset
  EXPECT_EQ(w->IndentLevel(), 0);
  w->WriteIndented(QStringLiteral("a"));
  EXPECT_EQ(w->GetText(), QByteArray("a"));
  w->Indent();
  base->Clear();
  EXPECT_EQ(w->IndentLevel(), 0);
  w->Indent();
  w->WriteIndented(QStringLiteral("b"));
  EXPECT_EQ(w->GetText(), QByteArray("--b")) << "the unit stays as it was set";
}

TEST(IndentWriterTest, TextIsWrittenAsUtf8) {
  auto w = std::make_shared<ToxaWriterWithIndentHandlingImp>();
  // The text mixes characters of one, two and three UTF-8 bytes, so a narrower encoding would lose
  // some of them.
  w->WriteLn(QStringLiteral("Blåbær Ελληνικά 日本"));
  EXPECT_EQ(QString::fromUtf8(w->GetText()), QStringLiteral("Blåbær Ελληνικά 日本\r\n"));
}

}  // namespace
