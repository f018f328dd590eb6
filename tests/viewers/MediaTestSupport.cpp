/*
 * Gives a media test its own database session with services on top, noise JPEGs in a temporary
 * folder, and ways to read a local file or ask the server about one. Uncommitted work is rolled
 * back at destruction, so only what a test commits outlives it.
 */
#include "MediaTestSupport.h"

#include "DbTestSupport.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "db/Query.h"

#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtGui/QImage>

namespace oxa::test {

MediaDemo::MediaDemo(const QString& roles, const QString& schema) {
  static bool started = false;
  if (!started) {
    InitL1basis();
    InitOXA_Basis();
    started = true;
  }
  session = newSessionAs(QStringLiteral("registrator"), QStringLiteral("registrator"));
  session->setRoles(roles);
  if (!schema.isEmpty()) session->setCurrentSchema(schema);
  services = CreateDBServices(session.get(), false);
}

MediaDemo::~MediaDemo() {
  // The services were created on the raw session pointer, so this reference goes while the session
  // still lives.
  services.reset();
  // An exception leaving a destructor would end the test program.
  try {
    if (session && session->isConnected()) session->rollback();
  } catch (const std::exception&) {
  }
}

QString MediaDemo::jpegFile(const QString& name, int approxBytes, quint32 seed) {
  // Noise at quality 100 takes about 3 bytes a pixel.
  const int side = std::max(8, int(std::sqrt(approxBytes / 3.0)));
  QImage image(side, side, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < side; ++y) {
    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < side; ++x) line[x] = 0xff000000u | (random.generate() & 0xffffffu);
  }
  const QString path = dir.filePath(name);
  image.save(path, "JPEG", 100);
  return path;
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

bool serverFileExists(const QString& path) {
  auto s = newSession();
  db::Query q(s.get());
  // With true as second argument, a missing file yields null instead of an error.
  q.setSql(QStringLiteral("select (pg_stat_file(:p, true)).size is not null"));
  q.declareVariable(QStringLiteral("p"), db::DataType::Text);
  q.setVariable(QStringLiteral("p"), path);
  q.execute();
  const bool exists = q.fieldAsString(0) == u"true" || q.fieldAsString(0) == u"t" || q.field(0).toBool();
  s->rollback();
  return exists;
}

}  // namespace oxa::test
