#pragma once
// Reads one member of a zip file (stored or deflated), enough to look into the workbooks the grid
// writes without tools the machine may lack.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <zlib.h>

namespace oxa::test {

// Little-endian numbers read byte by byte: read through a pointer, the compiler's bounds analysis
// cannot tell a read archive from the shared empty array and stops the sanitized build.
inline quint16 zipU16(const QByteArray& zip, qsizetype at) {
  return quint16(uchar(zip.at(at)) | uchar(zip.at(at + 1)) << 8);
}
inline quint32 zipU32(const QByteArray& zip, qsizetype at) {
  return quint32(zipU16(zip, at)) | quint32(zipU16(zip, at + 2)) << 16;
}

struct ZipMember {
  QString name;
  quint16 method = 0;
  quint32 compressedSize = 0;
  quint32 size = 0;
  quint32 localHeader = 0;
};

inline QList<ZipMember> zipMembers(const QByteArray& zip) {
  QList<ZipMember> members;
  // The end record is in the last 64 KiB + 22 bytes; find its signature from the end.
  qsizetype end = -1;
  for (qsizetype i = zip.size() - 22; i >= 0 && i >= zip.size() - 65557; --i)
    if (zipU32(zip, i) == 0x06054b50u) {
      end = i;
      break;
    }
  if (end < 0) return members;
  const quint16 count = zipU16(zip, end + 10);
  qsizetype p = zipU32(zip, end + 16);
  for (int i = 0; i < count && p + 46 <= zip.size(); ++i) {
    if (zipU32(zip, p) != 0x02014b50u) break;
    ZipMember m;
    m.method = zipU16(zip, p + 10);
    m.compressedSize = zipU32(zip, p + 20);
    m.size = zipU32(zip, p + 24);
    const quint16 nameLength = zipU16(zip, p + 28);
    const quint16 extraLength = zipU16(zip, p + 30);
    const quint16 commentLength = zipU16(zip, p + 32);
    m.localHeader = zipU32(zip, p + 42);
    m.name = QString::fromUtf8(zip.constData() + p + 46, nameLength);
    members.append(m);
    p += 46 + nameLength + extraLength + commentLength;
  }
  return members;
}

// The member's bytes; empty when it is missing or cannot be read.
inline QByteArray readZipMember(const QString& path, const QString& name) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray zip = file.readAll();
  for (const ZipMember& m : zipMembers(zip)) {
    if (m.name != name) continue;
    const qsizetype h = m.localHeader;
    if (h + 30 > zip.size() || zipU32(zip, h) != 0x04034b50u) return {};
    const qsizetype data = h + 30 + zipU16(zip, h + 26) + zipU16(zip, h + 28);
    if (data + m.compressedSize > zip.size()) return {};
    if (m.method == 0) return zip.mid(data, m.compressedSize);
    if (m.method != 8) return {};
    QByteArray out(qsizetype(m.size), '\0');
    z_stream s{};
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return {};
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.constData() + data));
    s.avail_in = m.compressedSize;
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    const int rc = inflate(&s, Z_FINISH);
    inflateEnd(&s);
    return rc == Z_STREAM_END ? out : QByteArray();
  }
  return {};
}

inline QStringList zipMemberNames(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList names;
  for (const ZipMember& m : zipMembers(file.readAll())) names.append(m.name);
  return names;
}

}  // namespace oxa::test
