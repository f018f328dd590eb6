/*
 * Judges from structure alone whether a TIFF or JPEG file is complete. ErHelBildefil opens the
 * file and picks the check by its first bytes. The TIFF check walks a queue of image directories,
 * reading through TiffLeser, and compares each strip or tile with the file size; the JPEG check
 * steps from marker to marker through a sliding buffer. Both stop at the first failure, leaving a
 * reason in grunn, and leave grunn empty on success.
 */
#include "OXA_Bildefilstruktur.h"

#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QSet>

#include <optional>

namespace oxa {

namespace {

// Reads numbers of the file's byte order at given places; a read past the end answers nothing.
class TiffLeser {
 public:
  TiffLeser(QIODevice& file, bool little) : m_file(file), m_little(little), m_size(file.size()) {}

  qint64 size() const { return m_size; }
  // The length is compared with what remains after the offset, since offset + length could wrap
  // around. In a file of 100 bytes, offset 90 with length 10 is inside, with length 11 it is not.
  bool inside(quint64 offset, quint64 length) const {
    return offset <= quint64(m_size) && length <= quint64(m_size) - offset;
  }
  std::optional<QByteArray> bytes(quint64 offset, quint64 length) {
    if (!inside(offset, length) || !m_file.seek(qint64(offset))) return std::nullopt;
    QByteArray b = m_file.read(qint64(length));
    if (quint64(b.size()) != length) return std::nullopt;
    return b;
  }
  // Takes the most significant byte first, which in a little-endian file is the last one: 2A 00
  // there and 00 2A in a big-endian file both give 42. The caller guarantees width bytes at p.
  quint64 number(const char* p, int width) const {
    quint64 v = 0;
    for (int i = 0; i < width; ++i) {
      const quint64 byte = quint8(p[m_little ? width - 1 - i : i]);
      v = (v << 8) | byte;
    }
    return v;
  }
  std::optional<quint64> numberAt(quint64 offset, int width) {
    const auto b = bytes(offset, quint64(width));
    if (!b) return std::nullopt;
    return number(b->constData(), width);
  }

 private:
  QIODevice& m_file;
  bool m_little;
  qint64 m_size;
};

int typeWidth(quint64 type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7: return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
    case 3:
    case 8: return 2;  // SHORT, SSHORT
    case 4:
    case 9:
    case 11:
    case 13: return 4;  // LONG, SLONG, FLOAT, IFD
    case 5:
    case 10:
    case 12:
    case 16:
    case 17:
    case 18: return 8;  // RATIONAL.., DOUBLE, LONG8, IFD8
    default: return 0;
  }
}

struct Entry {
  quint64 tag = 0, type = 0, count = 0;
  quint64 valueOffset = 0;  // where the values are: inside the entry, or where it points
};

constexpr quint64 kStripOffsets = 273, kStripByteCounts = 279, kTileOffsets = 324, kTileByteCounts = 325,
                  kSubIFDs = 330;

}  // namespace

bool ErHelTiff(QIODevice& file, QString& grunn) {
  grunn.clear();
  if (!file.isOpen() || file.isSequential()) {
    grunn = QStringLiteral("filen kan ikke leses");
    return false;
  }
  if (!file.seek(0)) {
    grunn = QStringLiteral("filen kan ikke leses");
    return false;
  }
  const QByteArray head = file.read(16);
  if (head.size() < 8 || (!head.startsWith("II") && !head.startsWith("MM"))) {
    grunn = QStringLiteral("ikke en TIFF-fil");
    return false;
  }
  TiffLeser r(file, head.startsWith("II"));
  const quint64 magic = r.number(head.constData() + 2, 2);
  const bool big = magic == 43;
  if (magic != 42 && !big) {
    grunn = QStringLiteral("ikke en TIFF-fil");
    return false;
  }
  // BigTIFF states its offset size, which must be 8, and keeps the first directory's offset in
  // bytes 8 to 15, so it needs the full 16 bytes where a classic header needs 8.
  if (big && (head.size() < 16 || r.number(head.constData() + 4, 2) != 8)) {
    grunn = QStringLiteral("TIFF-hodet er ufullstendig");
    return false;
  }
  // A directory is a count, its entries and the offset of the next directory. A classic one with
  // 10 entries takes 2 + 10 * 12 + 4 = 126 bytes.
  const int countWidth = big ? 8 : 2, entryWidth = big ? 20 : 12, offsetWidth = big ? 8 : 4;
  const quint64 first = big ? r.number(head.constData() + 8, 8) : r.number(head.constData() + 4, 4);

  QList<quint64> todo{first};
  QSet<quint64> seen;
  int images = 0;
  while (!todo.isEmpty()) {
    const quint64 ifd = todo.takeFirst();
    // Offset 0 ends the chain.
    if (ifd == 0) continue;
    const int nr = int(seen.size()) + 1;
    // A directory met twice would keep the walk going round for ever, so it fails the file.
    if (seen.contains(ifd)) {
      grunn = QStringLiteral("bildekatalog %1 peker tilbake på en tidligere katalog").arg(nr);
      return false;
    }
    seen.insert(ifd);
    const auto n = r.numberAt(ifd, countWidth);
    if (!n || !r.inside(ifd + quint64(countWidth), *n * quint64(entryWidth) + quint64(offsetWidth))) {
      grunn = QStringLiteral("bildekatalog %1 ligger utenfor filen").arg(nr);
      return false;
    }
    const auto block = r.bytes(ifd + quint64(countWidth), *n * quint64(entryWidth) + quint64(offsetWidth));
    if (!block) {
      grunn = QStringLiteral("bildekatalog %1 kan ikke leses").arg(nr);
      return false;
    }
    QList<Entry> entries;
    for (quint64 i = 0; i < *n; ++i) {
      const char* e = block->constData() + i * quint64(entryWidth);
      Entry x;
      x.tag = r.number(e, 2);
      x.type = r.number(e + 2, 2);
      x.count = r.number(e + 4, big ? 8 : 4);
      const int w = typeWidth(x.type);
      if (w == 0) continue;  // a type of a later version: its values are not ours to judge
      // Bounds the count before it is multiplied: 2^40 values of 8 bytes are 2^43 bytes, far from
      // overflowing 64 bits.
      if (x.count > (quint64(1) << 40)) {
        grunn = QStringLiteral("felt %1 i bildekatalog %2 er skadet").arg(x.tag).arg(nr);
        return false;
      }
      const quint64 length = x.count * quint64(w);
      const quint64 at = ifd + quint64(countWidth) + i * quint64(entryWidth) + (big ? 12 : 8);
      // Values that fit the offset field are stored in the entry itself. In a classic file two
      // SHORTs (4 bytes) stand in the entry, while three (6 bytes) lie where the field points.
      x.valueOffset = length <= quint64(offsetWidth) ? at : r.number(e + (big ? 12 : 8), offsetWidth);
      if (!r.inside(x.valueOffset, length)) {
        grunn = QStringLiteral("verdiene til felt %1 i bildekatalog %2 ligger utenfor filen").arg(x.tag).arg(nr);
        return false;
      }
      entries << x;
    }
    const quint64 next = r.number(block->constData() + *n * quint64(entryWidth), offsetWidth);

    auto values = [&](const Entry& e) -> std::optional<QList<quint64>> {
      const int w = typeWidth(e.type);
      // Only unsigned whole numbers (SHORT, LONG, IFD, LONG8, IFD8) can serve as offsets or
      // lengths; any other type gives no list.
      if (e.type != 3 && e.type != 4 && e.type != 13 && e.type != 16 && e.type != 18) return std::nullopt;
      const auto b = r.bytes(e.valueOffset, e.count * quint64(w));
      if (!b) return std::nullopt;
      QList<quint64> out;
      out.reserve(qsizetype(e.count));
      for (quint64 i = 0; i < e.count; ++i) out << r.number(b->constData() + i * quint64(w), w);
      return out;
    };
    auto find = [&](quint64 tag) -> const Entry* {
      for (const Entry& e : entries)
        if (e.tag == tag) return &e;
      return nullptr;
    };

    const Entry* offsets = find(kStripOffsets);
    const Entry* counts = find(kStripByteCounts);
    QString hva = QStringLiteral("stripe");
    // Tiles are looked for only when the directory has no strip offsets; hva then names the right
    // kind in the reason.
    if (!offsets) {
      offsets = find(kTileOffsets);
      counts = find(kTileByteCounts);
      hva = QStringLiteral("flis");
    }
    // A directory with neither strips nor tiles passes but does not count as an image.
    if (offsets) {
      const auto o = values(*offsets);
      const auto c = counts ? values(*counts) : std::nullopt;
      if (!o || !c || o->size() != c->size()) {
        grunn = QStringLiteral("bildekatalog %1 mangler lengdene til bildedataene").arg(nr);
        return false;
      }
      for (qsizetype i = 0; i < o->size(); ++i)
        if (!r.inside(o->at(i), c->at(i))) {
          // The byte named is where the piece would end: offset 900 with length 200 in a file of
          // 1000 bytes reads "ved byte 1100 av 1000".
          grunn = QStringLiteral("%1 %2 av %3 i bildekatalog %4 slutter utenfor filen (ved byte %5 av %6)")
                      .arg(hva)
                      .arg(i + 1)
                      .arg(o->size())
                      .arg(nr)
                      .arg(o->at(i) + c->at(i))
                      .arg(r.size());
          return false;
        }
      ++images;
    }
    // Sub-directories are queued ahead of the next directory in the chain, so the numbers in the
    // reasons follow the order of visiting.
    if (const Entry* sub = find(kSubIFDs))
      if (const auto s = values(*sub)) todo << *s;
    if (seen.size() > 100000) {
      grunn = QStringLiteral("for mange bildekataloger");
      return false;
    }
    todo << next;
  }
  if (images == 0) {
    grunn = QStringLiteral("filen har ingen bildedata");
    return false;
  }
  return true;
}

bool ErHelJpeg(QIODevice& file, QString& grunn) {
  grunn.clear();
  if (!file.isOpen() || !file.seek(0)) {
    grunn = QStringLiteral("filen kan ikke leses");
    return false;
  }
  // Read in pieces: a scan's data is passed over byte by byte, never held whole.
  constexpr qint64 kBit = 1 << 20;
  QByteArray buf;
  qint64 bufStart = 0;
  const qint64 size = file.size();
  // Gives the byte at pos, or -1 past the end or when reading fails. A position outside the buffer
  // reloads it from there, so a forward walk reads the file about once.
  auto at = [&](qint64 pos) -> int {
    if (pos < 0 || pos >= size) return -1;
    if (pos < bufStart || pos >= bufStart + buf.size()) {
      if (!file.seek(pos)) return -1;
      bufStart = pos;
      buf = file.read(kBit);
      if (buf.isEmpty()) return -1;
    }
    return quint8(buf.at(pos - bufStart));
  };
  if (at(0) != 0xFF || at(1) != 0xD8) {
    grunn = QStringLiteral("ikke en JPEG-fil");
    return false;
  }
  qint64 pos = 2;
  bool scan = false;
  while (true) {
    // Each round starts where a marker must stand.
    if (at(pos) != 0xFF) {
      grunn = at(pos) < 0 ? QStringLiteral("JPEG-filen slutter før sluttmarkøren")
                          : QStringLiteral("JPEG-filen har en ødelagt markør ved byte %1").arg(pos);
      return false;
    }
    while (at(pos) == 0xFF) ++pos;  // fill bytes
    const int marker = at(pos);
    if (marker < 0) {
      grunn = QStringLiteral("JPEG-filen slutter før sluttmarkøren");
      return false;
    }
    ++pos;
    if (marker == 0xD9) {
      if (!scan) {
        grunn = QStringLiteral("JPEG-filen har ingen bildedata");
        return false;
      }
      return true;
    }
    // Restart markers and TEM stand alone, with no length after them.
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
    const int hi = at(pos), lo = at(pos + 1);
    // The length counts its own two bytes, so less than 2 is damage; 00 10 means 16, of which 14
    // are content. A segment may end exactly at the file's end, and the next round then reports
    // the missing end marker.
    if (hi < 0 || lo < 0 || (hi << 8 | lo) < 2 || pos + (hi << 8 | lo) > size) {
      grunn = QStringLiteral("et JPEG-segment slutter utenfor filen (ved byte %1 av %2)")
                  .arg(pos + (hi < 0 || lo < 0 ? 2 : (hi << 8 | lo)))
                  .arg(size);
      return false;
    }
    pos += (hi << 8 | lo);
    // Only a start of scan is followed by data without a length, which has to be searched for its
    // end.
    if (marker != 0xDA) continue;
    scan = true;
    // The scan's data runs to the next marker that is neither a stuffed byte nor a restart.
    while (true) {
      const int b = at(pos);
      if (b < 0) {
        grunn = QStringLiteral("JPEG-filen slutter før sluttmarkøren");
        return false;
      }
      if (b == 0xFF) {
        const int n = at(pos + 1);
        if (n < 0) {
          grunn = QStringLiteral("JPEG-filen slutter før sluttmarkøren");
          return false;
        }
        // Leaves pos on the FF, so the outer loop reads this marker itself; a progressive picture
        // thus comes back here for each scan.
        if (n != 0x00 && n != 0xFF && !(n >= 0xD0 && n <= 0xD7)) break;
        if (n == 0xFF) {
          // One step only, since the second FF may begin a marker, as in FF FF D9.
          ++pos;
          continue;
        }
        pos += 2;
        continue;
      }
      ++pos;
    }
  }
}

bool ErHelBildefil(const QString& path, QString& grunn) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    grunn = QStringLiteral("filen kan ikke åpnes: ") + file.errorString();
    return false;
  }
  // The content decides, not the file's extension. Two bytes choose the check, which then judges
  // the rest of the header itself.
  const QByteArray head = file.peek(4);
  if (head.startsWith("II") || head.startsWith("MM")) return ErHelTiff(file, grunn);
  if (head.startsWith("\xFF\xD8")) return ErHelJpeg(file, grunn);
  grunn = head.isEmpty() ? QStringLiteral("filen er tom") : QStringLiteral("verken en TIFF- eller en JPEG-fil");
  return false;
}

}  // namespace oxa
