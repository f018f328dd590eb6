#include "D_ImageLoader_Imp.h"

#include "L1DOA.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "db/Session.h"
#include "widgets/PictureView.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

namespace oxa {

namespace {

QPointer<TdmImageLoader> g_loader;

// The right statement for the media file, with the session given.
db::Query& chooseQuery(const std::shared_ptr<IOxaDBServices>& services, qint64 mediaFileID) {
  TdmImageLoader* loader = GetImageLoader();
  OXA_ASSERT(loader != nullptr);
  loader->AssignSession(MustGetDBSession(services.get()));
  return ErBlobKilde(services, mediaFileID) ? loader->qryHentMediaFiliBlob : loader->qryHentMediaFiliBFile;
}

}  // namespace

TdmImageLoader::TdmImageLoader(QObject* owner) : QObject(owner) {
  setObjectName(QStringLiteral("dmImageLoader"));
  qryHentMediaFiliBlob.setSql(
      QStringLiteral("select mediafil_ID, getcontent(mf.bilde) content from oxa_felles.media_fil mf "
                     "where mediafil_id=:mediafil_ID"));
  qryHentMediaFiliBFile.setSql(
      QStringLiteral("select mediafil_ID, getbfile(mf.bilde) content from oxa_felles.media_fil mf "
                     "where mediafil_id=:mediafil_ID"));
  for (db::Query* q : {&qryHentMediaFiliBlob, &qryHentMediaFiliBFile}) {
    q->declareVariable(QStringLiteral("MEDIAFIL_ID"), db::DataType::Integer);
    // A picture of several megabytes: as hex text it would travel and be decoded at twice its size.
    q->setBinaryResults(true);
  }
}

void TdmImageLoader::AssignSession(db::Session* session) {
  qryHentMediaFiliBlob.setSession(session);
  qryHentMediaFiliBFile.setSession(session);
}

TdmImageLoader* GetImageLoader() {
  if (!g_loader) g_loader = new TdmImageLoader(QCoreApplication::instance());
  return g_loader.data();
}

bool ErBlobKilde(const std::shared_ptr<IOxaDBServices>& services, qint64 mediaFileID) {
  OXA_ASSERT(services != nullptr);
  // The id is a number, written as one.
  return services
      ->SelectString(QStringLiteral("SELECT getsourcename(mf.bilde) FROM oxa_felles.media_fil mf where mediafil_id=") +
                         QString::number(mediaFileID),
                     QString())
      .trimmed()
      .isEmpty();
}

bool HentMediafilTilStream(const std::shared_ptr<IOxaDBServices>& services, qint64 mediaFileID, QBuffer* stream) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(stream != nullptr);
  db::Query& query = chooseQuery(services, mediaFileID);
  if (stream->isOpen()) stream->seek(0);
  return ReadLobFromQuery(&query, QStringLiteral("MEDIAFIL_ID"), mediaFileID, QStringLiteral("CONTENT"),
                          [stream](QIODevice& lob) {
                            // The whole content becomes the stream's, as a memory stream loads
                            // from another. Bytes the query holds in memory already are shared,
                            // not copied: a picture is tens of megabytes.
                            if (stream->isOpen()) stream->close();
                            auto* held = qobject_cast<QBuffer*>(&lob);
                            stream->setData(held && held->pos() == 0 ? held->data() : lob.readAll());
                            stream->open(QIODevice::ReadWrite);
                            stream->seek(0);
                          });
}

bool HentMediafilTilStreamSafe(const std::shared_ptr<IOxaDBServices>& services, qint64 mediaFileID,
                               QBuffer* stream) noexcept {
  try {
    return HentMediafilTilStream(services, mediaFileID, stream);
  } catch (...) {
    return false;
  }
}

QImage DecodePicture(const QByteArray& content) {
  if (content.isEmpty()) throw Exception(QStringLiteral("Bildet har ikke noe innhold."));
  QByteArray bytes = content;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // By what the bytes are: a media file may hold a TIFF or a PNG as well as a JPEG.
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  QImage image;
  if (!reader.read(&image) || image.isNull()) throw Exception(widgets::PictureReadError(reader));
  return image;
}

bool HentMediafilTilImage(const std::shared_ptr<IOxaDBServices>& services, qint64 mediaFileID, QImage* image) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(image != nullptr);
  QBuffer stream;
  if (!HentMediafilTilStream(services, mediaFileID, &stream)) return false;
  *image = DecodePicture(stream.data());
  return true;
}

}  // namespace oxa
