#pragma once
// The server package ODONTOLOGI: events, types and outlines of an odontological object are made,
// changed and removed through it, also the object itself. Each call runs in the session's
// transaction and commits nothing; the viewer's save does that. The package is named without
// owner, so that the package of the session's collection runs.

#include <QtCore/QObject>
#include <QtCore/QVariant>

namespace oxa::db {
class Session;
}

namespace oxa {

class TOdontologi : public QObject {
  Q_OBJECT
 public:
  explicit TOdontologi(QObject* owner = nullptr);

  void SetSession(db::Session* session) { m_session = session; }

  // Ids travel as numbers; a null QVariant is a null id. Texts empty are null.
  qint64 NyAksesjon(const QVariant& objektID, const QVariant& hendelsestypeID, const QString& fra, const QString& til,
                    const QVariant& stedID, const QVariant& fraPersonID, const QVariant& tilPersonID);
  qint64 NyObjektOutline(const QVariant& objektID, const QVariant& outlineID);
  qint64 NyObjektType(const QVariant& objektID, const QVariant& typeID);
  void OppdaterAksesjon(const QVariant& hendelseID, const QVariant& hendelsestypeID, const QString& fra,
                        const QString& til, const QVariant& stedID, const QVariant& fraPersonID,
                        const QVariant& tilPersonID);
  void OppdaterHendelse(const QVariant& hendelseID, const QVariant& personID, const QVariant& stedID,
                        const QString& fra, const QString& til);
  void OppdaterObjektOutline(const QVariant& objektOutlineID, const QVariant& outlineID);
  void OppdaterObjektType(const QVariant& objektTypeID, const QVariant& typeID);
  void SlettAksesjon(const QVariant& objektID, const QVariant& hendelseID);
  void SlettHendelse(const QVariant& objektID, const QVariant& hendelseID);
  void SlettOutline(const QVariant& objektOutlineID);
  void SlettType(const QVariant& objektTypeID);

  // The routines a production or use event is made with: the event of its type, its person and
  // its place (either may be null).
  qint64 GetHendelsestypeID(const QString& beskrivelse);
  qint64 NyHendelse(const QVariant& objektID, qint64 hendelsestypeID, const QString& fra, const QString& til);
  void NyPersonHendelse(qint64 hendelseID, const QVariant& personID);
  void NyttStedHendelse(qint64 hendelseID, const QVariant& stedID);
  // Removes the object's events, types and outlines (the object's row is the viewer's).
  void SlettObjekt(const QVariant& objektID);

  static const QString PackageName;

 private:
  db::Session* session() const;
  db::Session* m_session = nullptr;
};

}  // namespace oxa
