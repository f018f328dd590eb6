/*
 * Loads a picture's content from a stream or an image row into the view, and tells whether a row's
 * picture names a server file. The loaders form a chain: the TIFF one calls the one with a format,
 * which gets the row's stream and hands it to LoadLOBIntoImageEnIO, where the view is filled or
 * cleared. The file check stands apart and runs its own query.
 */
#include "Oxa_ImageEn_Oracle.h"

#include "L1SqlNames.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_ImageEnView.h"
#include "OXA_OracleOrdImage.h"
#include "db/Query.h"
#include "db/Session.h"

namespace oxa {

bool LoadLOBIntoImageEnIO(TImageEnView* io, int format, QIODevice* stream) {
  OXA_ASSERT(io != nullptr);
  Q_UNUSED(format);  // the view reads the content by what it is
  // A closed stream is opened here and stays open afterwards; one already open is used as it is
  // and read from its start.
  if (!stream || (!stream->isOpen() && !stream->open(QIODevice::ReadOnly))) {
    io->Clear();
    return false;
  }
  stream->seek(0);
  const QByteArray content = stream->readAll();
  if (content.isEmpty()) {
    io->Clear();
    return false;
  }
  io->LoadFromMemory(content);
  return true;
}

bool LoadOrdImageIntoImageEnIOAs(TImageEnView* io, IOxaOracleOrdImage* image, qint64 id, int format) {
  OXA_ASSERT(io != nullptr);
  OXA_ASSERT(image != nullptr);
  // Declared before lob and so destroyed after it: the stream goes before the query holder does.
  std::shared_ptr<IOxaOracleQueryHolder> holder;
  const std::unique_ptr<QIODevice> lob = image->GetLOBLocator(id, holder, false);
  return LoadLOBIntoImageEnIO(io, format, lob.get());
}

bool LoadOrdImageIntoImageEnIO(TImageEnView* io, IOxaOracleOrdImage* image, qint64 id) {
  return LoadOrdImageIntoImageEnIOAs(io, image, id, ioTIFF);
}

bool OrdImageLiesInFile(const std::shared_ptr<IOxaDBServices>& services, const QString& table, const QString& keyColumn,
                        const QString& imageColumn, qint64 key) {
  OXA_ASSERT(services != nullptr);
  if (!IsQualifiedSqlName(table, 2) || !IsPlainSqlName(keyColumn) || !IsPlainSqlName(imageColumn))
    RaiseInternalError(QStringLiteral("Ugyldig navn på bildekolonne: %1 (%2, %3)").arg(table, keyColumn, imageColumn),
                       QStringLiteral("OrdImageLiesInFile"));
  db::Query q(MustGetDBSession(services.get()));
  q.setSql(QStringLiteral("select getsourcename(T.%1) from %2 T where T.%3 = :key").arg(imageColumn, table, keyColumn));
  q.declareVariable(QStringLiteral("key"), db::DataType::Integer);
  q.setVariable(QStringLiteral("key"), key);
  q.execute();
  // No such row, a null name and a name of blanks alone all give false.
  return !q.eof() && !q.fieldIsNull(0) && !q.fieldAsString(0).trimmed().isEmpty();
}

}  // namespace oxa
