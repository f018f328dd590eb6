#pragma once
// An editable data set over one SELECT on a session: fetch on demand, navigation, fields, edit /
// insert / delete with posting by key, cached updates, master-detail links, lookup and calculated
// fields, and opening on a worker thread.
//
// Rows come from a cursor of the session, a read buffer at a time, so a large result shows its
// first rows at once. The cursor holds no more than a read-only transaction of its own on a
// reading connection of the session until the result is fully read or closed: the session stays
// idle between statements, and a commit or rollback of its change neither closes the cursor nor
// makes the server produce the rest. Opened while a change is pending, the result is read in the
// change's transaction so that it sees the change; when that transaction ends, the statement is
// declared again on a reading connection and skips what was fetched already. A partial result
// left untouched for a while (ten minutes) lets go of the server; so does one whose reading
// connection the server ends: the rows fetched stay, and the data set tells it is incomplete.
// The fetched rows stay in the result batches libpq returns (text form, no copy per cell); only
// rows that were edited, inserted or read back hold values of their own.
//
// A data set is used on the thread that made it; only openInBackground runs the statement on a
// worker.
//
// Writing goes to the updating table: the first table of the FROM clause unless the caller names
// one, keyed by its primary key from the catalogue unless the caller names the key fields (a view
// has none of its own). Editing an existing row first locks it without waiting and compares it
// with the values read; another user's lock, change or deletion is reported with the texts of
// AccessTexts and the edit does not start.

#include "oxa_platform_core_export.h"
#include "db/DbTypes.h"
#include "db/Session.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace oxa::db {

class DataSet;
// The parts the data set is made of, private to its implementation.
struct DataSetImp;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class FieldKind { Data, Lookup, Calculated };
// The cached-update status of a record.
enum class UpdateStatus : quint8 { Unmodified, Modified, Inserted, Deleted };
// What a data set is about to do with a record; the letters are those apply-record handlers of
// old were given.
enum class ApplyAction : char { Insert = 'I', Update = 'U', Delete = 'D', Lock = 'L', Check = 'C', Refresh = 'R' };
enum class LockingMode { None, CheckImmediate };

// One column of a data set, or a lookup or calculated field. Values are those of the data set's
// current record (the edit buffer while editing).
class OXA_PLATFORM_CORE_EXPORT Field {
 public:
  using Calculation = std::function<QVariant(const DataSet&, int record)>;

  DataSet* dataSet() const { return m_ds; }
  int index() const { return m_index; }
  const QString& fieldName() const { return m_name; }
  FieldKind kind() const { return m_kind; }
  DataType dataType() const { return m_type; }
  // Declared length of a character column, precision of a numeric; 0 when the type has none.
  int size() const { return m_size; }
  // The server's type oid; 0 for lookup and calculated fields.
  unsigned int typeOid() const { return m_typeOid; }

  QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
  void setDisplayLabel(const QString& label) { m_label = label; }
  // Default width in characters.
  int displayWidth() const;
  void setDisplayWidth(int chars) { m_width = chars; }
  bool required() const { return m_required; }
  void setRequired(bool on) { m_required = on; }
  bool readOnly() const { return m_readOnly; }
  void setReadOnly(bool on) { m_readOnly = on; }
  bool visible() const { return m_visible; }
  void setVisible(bool on) { m_visible = on; }

  bool isNull() const;
  QVariant value() const;
  // Converts to the field's type; an empty string is NULL. Raises DbError for a text that is no
  // value of the type, and when the data set is not in edit or insert state.
  void setValue(const QVariant& v);
  void clear() { setValue(QVariant()); }
  QString asString() const;
  void setAsString(const QString& s) { setValue(s); }
  qint64 asInteger() const;
  void setAsInteger(qint64 v) { setValue(QVariant(v)); }
  double asFloat() const;
  void setAsFloat(double v) { setValue(QVariant(v)); }
  QDateTime asDate() const;
  void setAsDate(const QDateTime& v) { setValue(QVariant(v)); }
  QByteArray asBytes() const;
  void setAsBytes(const QByteArray& v) { setValue(QVariant(v)); }
  // The value as the database holds it, before the pending edit.
  QVariant oldValue() const;

  // Lookup fields: the value of resultField in lookupDataSet's row whose lookupKeyFields equal
  // this data set's keyFields (names separated by ';').
  const QString& lookupKeyFields() const { return m_lookupKeys; }
  const QString& keyFields() const { return m_keyFields; }
  const QString& lookupResultField() const { return m_lookupResult; }
  DataSet* lookupDataSet() const { return m_lookupDs.data(); }

 private:
  friend class DataSet;
  friend struct DataSetImp;
  Field(DataSet* ds, const QString& name, FieldKind kind, DataType type)
      : m_ds(ds), m_name(name), m_kind(kind), m_type(type) {}

  DataSet* m_ds;
  QString m_name;
  FieldKind m_kind;
  DataType m_type;
  int m_index = 0;
  int m_size = 0;
  unsigned int m_typeOid = 0;
  int m_column = -1;            // column of the result batches
  unsigned int m_tableOid = 0;  // origin of the column, from the row description
  int m_tableColumn = 0;
  QByteArray m_resultName;  // the column name exactly as the server gave it
  QString m_label;
  int m_width = 0;
  bool m_required = false;
  bool m_readOnly = false;
  bool m_visible = true;
  // lookup
  QString m_keyFields, m_lookupKeys, m_lookupResult;
  QPointer<DataSet> m_lookupDs;
  // calculated
  Calculation m_calc;
};

struct BackgroundOpenResult {
  bool failed = false;
  bool databaseError = false;  // failed with an error of the server or the connection
  QString message;
  int code = 0;  // the Oracle-style code of a database error (1013 when stopped)
};

class OXA_PLATFORM_CORE_EXPORT DataSet : public QObject {
  Q_OBJECT
 public:
  using Hook = std::function<void(DataSet&)>;
  // Answers true when it has applied the action itself; the data set then writes nothing.
  using ApplyRecordHandler = std::function<bool(DataSet&, ApplyAction)>;
  // The same for a handler that, having written a new row itself (Insert), sets newRowId to the
  // row's ROWID: its key as text, as the statement's ROWID column gives it (without one, the key
  // fields' values as text joined by commas). The data set reads the new row back by it, and
  // rowId() answers it. Left empty, the row is read back by the key fields' values.
  using ApplyRecordRowIdHandler = std::function<bool(DataSet&, ApplyAction, QString& newRowId)>;
  using BackgroundOpenDone = std::function<void(DataSet&, const BackgroundOpenResult&)>;

  struct Hooks {
    Hook beforeOpen, afterOpen, beforeClose, afterClose;
    Hook beforeInsert, onNewRecord, afterInsert;
    Hook beforeEdit, afterEdit;
    Hook beforePost, afterPost, afterCancel;
    Hook beforeDelete, afterDelete;
    Hook afterScroll;
  };

  enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
  Q_DECLARE_FLAGS(LocateOptions, LocateOption)

  explicit DataSet(QObject* parent = nullptr);
  explicit DataSet(Session* session, QObject* parent = nullptr);
  ~DataSet() override;

  void setSession(Session* session);
  Session* session() const;

  // The statement, with named binds (:name). Setting it closes the data set.
  void setSql(const QString& sql);
  const QString& sql() const;

  // Bind variables. setVariable declares an undeclared name with the type of its value.
  void declareVariable(const QString& name, DataType type);
  void setVariable(const QString& name, const QVariant& value);
  QVariant getVariable(const QString& name) const;
  bool hasVariable(const QString& name) const;
  void deleteVariables();

  // Options.
  void setReadBuffer(int rows);
  int readBuffer() const;
  void setQueryAllRecords(bool on);
  bool queryAllRecords() const;
  // The statement runs read-only: it can never write, not even through a routine it calls (the
  // searches of the program's users).
  void setStatementReadOnly(bool on);
  bool statementReadOnly() const;
  // How long a partial result may stay untouched before it lets go of the server (milliseconds;
  // ten minutes unless changed).
  static void setIdleResultTimeout(int ms);
  static int idleResultTimeout();
  void setReadOnly(bool on);
  bool readOnly() const;
  // A successful post or delete commits the session (the default, as data sets always did).
  void setCommitOnPost(bool on);
  bool commitOnPost() const;
  // After insert and update the row is read back from the database (default on).
  void setRefreshAfterPost(bool on);
  bool refreshAfterPost() const;
  // CheckImmediate (the default): editing or deleting a row of the database first locks it
  // without waiting and compares it with the values read.
  void setLockingMode(LockingMode mode);
  LockingMode lockingMode() const;
  void setCachedUpdates(bool on);
  bool cachedUpdates() const;

  // Where changes are written. Empty: the first table of the FROM clause.
  void setUpdatingTable(const QString& table);
  const QString& updatingTable() const;
  // Key fields by name (';' or ',' separated). Empty: the updating table's primary key.
  void setKeyFields(const QString& fields);
  const QString& keyFields() const;
  // On every new record the field gets the next value of the sequence.
  void setSequenceField(const QString& field, const QString& sequence);

  Hooks& hooks();
  void setApplyRecordHandler(ApplyRecordHandler h);
  void setApplyRecordHandler(ApplyRecordRowIdHandler h);

  // Opening and closing.
  void open();
  // Opens each inactive data set of the list as open() would, one after the other; the reads of
  // those on one session share a round trip where they can (see Session::readTogether).
  static void openTogether(const QList<DataSet*>& dataSets);
  // As openTogether, and an open data set of the list is read again with its variables as they
  // are now: its new rows take the place of the old ones as one change, and its details follow
  // them, with no empty result between as a close and an open would show. What it held unsaved
  // is given up, as by a close.
  static void reopenTogether(const QList<DataSet*>& dataSets);
  void close();
  void setActive(bool on) { on ? open() : close(); }
  bool active() const;
  // Runs the statement again and returns to the same record number where it still exists.
  void refresh();
  // Reads the current record again from the database.
  void refreshRecord();

  // Opens on a worker thread and calls done on this object's thread when the open has finished
  // or failed. At most one such open runs per session: a second one raises DbError and starts
  // nothing. The session is busy until done has returned. Stop it with session()->breakExecution().
  void openInBackground(BackgroundOpenDone done);
  bool isOpeningInBackground() const;
  static bool isSessionBusy(const Session* session);

  // Fetching.
  int fetchMore(int rows);  // 0: all; returns the number of rows fetched
  void fetchAll() { fetchMore(0); }
  bool allFetched() const;
  // How many times the data set has read its statement from the server (each open, refresh or
  // follow of its master that read it).
  quint64 readCount() const;
  // The result lost its cursor before it was fully read (left untouched too long, or its reading
  // connection was ended): the rows fetched are all there is until it is opened again.
  bool incomplete() const;

  // Navigation. Moving posts a pending edit first (and drops a new record nothing was typed into).
  void first();
  void last();
  void next();
  void prior();
  int moveBy(int distance);
  bool eof() const;
  bool bof() const;
  bool isEmpty() const;
  int recordCount() const;  // so far
  int recNo() const;        // 0-based, -1 when empty
  void setRecNo(int record);
  QByteArray bookmark() const;
  bool bookmarkValid(const QByteArray& bookmark) const;
  void gotoBookmark(const QByteArray& bookmark);
  // Finds the first record whose fields (';' separated) equal the values, fetching as needed.
  bool locate(const QString& fields, const QVariantList& values, LocateOptions options = {});
  bool locate(const QString& field, const QVariant& value, LocateOptions options = {}) {
    return locate(field, QVariantList{value}, options);
  }
  // The value of resultField in the record whose fields equal the values, without moving.
  QVariant lookup(const QString& fields, const QVariantList& values, const QString& resultField);

  // Suspends and resumes notifying views (and detail data sets) of changes.
  void disableControls();
  void enableControls();
  bool controlsDisabled() const;

  // Fields.
  int fieldCount() const;
  Field* field(int index) const;
  Field* findField(const QString& name) const;
  Field& fieldByName(const QString& name) const;
  QStringList fieldNames() const;
  Field* addLookupField(const QString& name, const QString& keyFields, DataSet* lookupDataSet,
                        const QString& lookupKeyFields, const QString& resultField, DataType type = DataType::Text);
  Field* addCalculatedField(const QString& name, DataType type, Field::Calculation calc = {});
  // The text of a result column named ROWID, which becomes no field; for a record an apply-record
  // handler inserted, the ROWID the handler gave.
  QString rowId() const;
  // The result column (0-based) that a data field was read from, -1 for other fields.
  int resultColumnOfField(int field) const;

  // Values of any record, without moving (for views).
  QVariant valueAt(int record, int field) const;
  QString textAt(int record, int field) const;
  bool isNullAt(int record, int field) const;

  // Editing. insert() adds the new record before the current one, append() after the last one
  // fetched so far. edit() on an empty data set inserts.
  DataSetState state() const;
  void edit();
  void insert();
  void append();
  void post();
  void cancel();
  void deleteRecord();
  // Posts a pending edit that has changes and cancels one that has none; details first.
  void checkBrowseMode();
  // Something was typed into the record being edited.
  bool modified() const;
  // Client-only rows: takes the record being inserted or edited into the data set without SQL,
  // and removes the current record without SQL.
  void postLocally();
  void deleteLocally();

  // Cached updates.
  bool updatesPending() const;
  UpdateStatus updateStatus() const;
  // Applies every pending change through the session in one step, without commit: on a failure
  // nothing of it stays applied and the changes stay pending.
  void applyUpdates();
  void cancelUpdates();

  // Master-detail: this data set's variables follow the master's fields of its current record,
  // and it opens again when the master moves. A new record gets the master's values in the
  // fields named like the variables.
  void setMaster(DataSet* master, const QStringList& masterFields, const QStringList& detailVariables);
  DataSet* master() const;
  QList<DataSet*> details() const;
  // Every detail below this data set, each after its master, each once.
  QList<DataSet*> allDetails() const;

 Q_SIGNALS:
  void aboutToBeReset();
  void reset();
  void recordsAboutToBeInserted(int first, int last);
  void recordsInserted(int first, int last);
  void recordsAboutToBeRemoved(int first, int last);
  void recordsRemoved(int first, int last);
  void recordChanged(int record);
  // The row was read again from the server, as another user had changed it since it was read (an
  // edit of it refused): what shows the row elsewhere is to be read again too.
  void recordReadAgain(int record);
  void currentChanged(int record);
  void stateChanged(oxa::db::DataSetState state);
  // The result became incomplete; the message says so in words for the user.
  void resultIncomplete(const QString& message);
  // The server ended the session before changes written through this data set were committed:
  // once the session was connected again, the rows were read again, and the message names the
  // rows whose changes were lost, in words for the user.
  void changesLost(const QString& message);

 private:
  friend class Field;
  friend struct DataSetImp;
  static void openTogether(const QList<DataSet*>& dataSets, bool again);
  std::unique_ptr<DataSetImp> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DataSet::LocateOptions)

// An identifier quoted for SQL, whatever it contains.
QByteArray quotedIdentifier(const QString& name);

}  // namespace oxa::db
