#pragma once
// The parts a data set is made of, each with one job, private to the access layer. The data set
// itself only orders them: hooks, states and the signals that views follow.
//
//   Fields      the result's columns, lookup and calculated fields
//   Rows        the fetched batches and the client's own values of edited and new rows
//   Cursor      the statement as opened, the session's cursor and fetching on demand
//   Navigation  the current record, bookmarks and locate
//   EditBuffer  the values of the record being edited or inserted
//   Writer      the updating table and its key; INSERT, UPDATE, DELETE and read-back by key
//   Locker      the row lock and comparison before an edit or delete
//   Cache       cached updates: the change log, deleted rows, applying and cancelling
//   MasterLink  following a master data set, and the details that follow this one
//   Lookups     finding records by value, and the values of lookup fields
//   Background  opening on a worker thread, one open per session at a time

#include "db/DataSet.h"
#include "db/SqlBinds.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <functional>
#include <future>
#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
class QSocketNotifier;
class QTimer;
QT_END_NAMESPACE

namespace oxa::db {

// A value as a bind of the given type (floats in their shortest exact text).
BoundValue bindVariant(const QVariant& value, DataType type);
// A value as text the way fields show it: integers and floats plainly, dates as yyyy-MM-dd
// (HH:mm:ss), booleans as 1 and 0.
QString textOfValue(const QVariant& v, DataType type, unsigned int typeOid);
// Field names given as one text, separated by ';' or ','.
QStringList splitNames(const QString& names);
// Variable names as the data set keeps them: upper case, no colon.
QString normalisedName(QString name);

struct DataSetImp {
  // One record of the data set, in its order.
  struct Record {
    quint32 batch;  // NoBatch: the record exists only in the client's values
    quint32 row;    // row in the batch; for client records a number of its own
    qint32 data;    // index of its RowData, -1 for none
    UpdateStatus status;
    quint8 flags;
  };
  // Values of a record held by the client rather than in a fetched batch.
  struct RowData {
    QVariantList base;     // values from the database after a read-back, or of a client row
    QVariantList pending;  // cached changes not yet applied
    QVariantList extra;    // stored values of calculated fields
    QString rowId;         // the ROWID an apply-record handler gave for the row it inserted
  };
  struct Variable {
    QString name;  // upper case, no colon
    DataType type;
    QVariant value;
  };
  // One opening of a data set: prepared on the data set's thread, run on any thread, taken in on
  // the data set's thread again.
  struct OpenJob {
    QByteArray text;  // the statement with $n binds
    std::vector<BoundValue> params;
    bool onDemand = true;  // false: the statement runs as it is and every row comes at once
    bool readOnly = false;
    int cursor = 0;  // the session's cursor, 0 when every row came
    int firstFetch = 25;
    Result first;
    bool allFetched = false;
    // outcome of a run on a worker thread
    bool failed = false;
    bool databaseError = false;
    QString message;
    int code = 0;
    DataSet::BackgroundOpenDone done;
  };

  static constexpr quint32 NoBatch = 0xffffffffu;
  static constexpr quint8 ClientOnly = 1;

  // The text a value is matched by in locate, lookups and comparisons.
  static QString matchText(const QVariant& v, const Field& f);
  // A value converted to the field's type; an empty string is NULL. Raises DbError for a text
  // that is no value of the type.
  static QVariant normalise(const QVariant& v, const Field& f);
  // A value as a bind for the field's column.
  static BoundValue bindFor(const QVariant& v, const Field& f);

  class Fields {
   public:
    explicit Fields(DataSetImp& s) : s(s) {}
    // Takes the columns of a result; the fields stay the same objects when the columns are the
    // same. Answers true when they changed.
    bool setup(const Result& r);
    void reindex();
    Field* find(const QString& name) const;
    Field& byName(const QString& name) const;
    Field* addExtra(const QString& name, FieldKind kind, DataType type);
    int resultColumnOf(int field) const;
    int count() const { return int(list.size()); }
    Field& at(int field) const { return *list[size_t(field)]; }

    std::vector<std::unique_ptr<Field>> list;
    int dataFields = 0;
    int rowIdColumn = -1;
    QByteArray rowIdName;  // as the server named it
    QHash<QString, int> index;

   private:
    DataSetImp& s;
  };

  class Rows {
   public:
    explicit Rows(DataSetImp& s) : s(s) {}
    void clear();
    void append(Result&& batch);
    // Room for more records, the list doubling at least, so that parts appended one by one, or
    // many at once, copy the records only a few times.
    void reserveMore(size_t more);
    int count() const { return int(records.size()); }
    bool empty() const { return records.empty(); }
    Record& at(int record) { return records[size_t(record)]; }
    const Record& at(int record) const { return records[size_t(record)]; }
    // A new record that exists only in the client, at pos.
    void insertClientRecord(int pos);
    static quint64 idOf(const Record& r) { return (quint64(r.batch) << 32) | r.row; }
    const RowData* dataOf(const Record& rec) const { return rec.data >= 0 ? &rowData[size_t(rec.data)] : nullptr; }
    RowData& dataFor(Record& rec);
    void releaseData(Record& rec);

    // Values of a record as stored: pending cached changes first, then a read-back, then the
    // fetched text. Not the edit buffer.
    QVariant stored(int record, int field) const;
    // The value as the database holds it, before pending changes.
    QVariant original(const Record& rec, int field) const { return original(rec, dataOf(rec), field); }
    QVariant original(const Record& rec, const RowData* d, int field) const;
    BoundValue originalBind(const Record& rec, int field) const { return originalBind(rec, dataOf(rec), field); }
    BoundValue originalBind(const Record& rec, const RowData* d, int field) const;
    // The fetched value of a data field; null for client records.
    QVariant decoded(const Record& rec, int field) const;
    // The fetched text of a data field, without a variant on the way.
    QString fetchedText(const Record& rec, const Field& f) const;
    bool fetchedNull(const Record& rec, const Field& f) const;
    QString rowId(const Record& rec, int column) const;
    PGresult* batchOf(const Record& rec) const { return batches[rec.batch].get(); }

    std::vector<Result> batches;
    std::vector<Record> records;
    std::vector<RowData> rowData;
    std::vector<int> freeRowData;
    quint32 clientCounter = 0;

   private:
    DataSetImp& s;
  };

  class Cursor {
   public:
    explicit Cursor(DataSetImp& s) : s(s) {}
    // The statement with its binds as this data set would open it now.
    std::shared_ptr<OpenJob> prepare();
    // Runs the statement of a job: on any thread, touching nothing of the data set.
    static void run(Session* session, OpenJob& job);
    // Takes the job's cursor over.
    void takeOver(OpenJob& job);
    // The next rows of the cursor; an empty result when they are all fetched. A result that lost
    // its cursor is marked incomplete.
    Result fetch(int rows);
    // Every row left, in the parts they came in.
    std::vector<Result> fetchRest();
    void close() noexcept;
    void restartIdleTimer();
    void markIncomplete(const QString& message);
    // Runs a read of the cursor; false when its result was lost, which keeps the rows fetched and
    // tells the result is incomplete.
    bool fetched(const std::function<void()>& read);

    int cursor = 0;  // the session's cursor; 0 when none is open
    // The statement last prepared, parsed: a data set is mostly opened again with other values.
    QString parsedSql;
    ParsedSql parsed;
    QByteArray parsedText;  // as the server gets it
    QByteArray openText;    // the statement and binds it was opened with
    std::vector<BoundValue> openParams;
    bool allFetched = true;
    bool incomplete = false;
    QTimer* idleTimer = nullptr;

   private:
    DataSetImp& s;
  };

  class Navigation {
   public:
    explicit Navigation(DataSetImp& s) : s(s) {}
    // Makes record current (clamped), fetching up to it when asked; answers whether it moved.
    bool moveTo(int record, bool fetchIfNeeded);
    QByteArray bookmark() const;
    int recordOfBookmark(const QByteArray& bookmark) const;
    bool locate(const QString& fields, const QVariantList& values, DataSet::LocateOptions options);

    int cur = -1;
    bool eof = true, bof = true;

   private:
    DataSetImp& s;
  };

  class EditBuffer {
   public:
    // Starts editing record with these values; nothing assigned yet.
    void begin(int rec, QVariantList initial, int fieldCount);
    void clear();
    bool editing() const { return record >= 0; }
    void set(int field, const QVariant& v);
    // A field added while editing gets an empty place.
    void addField();

    int record = -1;
    QVariantList values;
    std::vector<bool> assigned;
    bool modified = false;
    bool locked = false;  // the edit locked its row
    // The transaction the lock was taken in has ended since: the row is no longer held, and may
    // have been changed by another user.
    bool lockLost = false;
  };

  // Where changes are written: the updating table, its columns and key, and the statements.
  struct TableInfo {
    bool resolved = false;
    bool valid = false;
    unsigned int oid = 0;
    QByteArray qualifiedName;         // quoted
    QString name;                     // for messages
    std::vector<QByteArray> columns;  // per data field: the quoted column, or empty
    std::vector<int> key;             // data fields of the key
    QString problem;                  // why nothing can be written
  };

  class Writer {
   public:
    explicit Writer(DataSetImp& s) : s(s) {}
    const TableInfo& table();
    void forgetTable() { m_table = TableInfo(); }
    // Writes the assigned values as a new row; answers its key as the server returned it.
    std::vector<BoundValue> insert(const QVariantList& values, const std::vector<bool>& assigned);
    // With fresh, the row is read back in the same round trip; answers whether *fresh holds it.
    // With committed, the session may commit in the same round trip too, and tells whether it did.
    bool update(const Record& rec, const RowData* d, const QVariantList& values, const std::vector<bool>& assigned,
                QVariantList* fresh = nullptr, bool* committed = nullptr);
    void remove(const Record& rec, const RowData* d);
    // The key of a record after a write of these values.
    std::vector<BoundValue> keyAfterWrite(const Record& rec, const RowData* d, const QVariantList& values,
                                          const std::vector<bool>& assigned);
    // The row of the key, read again through the data set's own statement.
    bool readBack(const std::vector<BoundValue>& keyBinds, QVariantList* out);
    // The same for a new row: by the ROWID a handler gave for it, else by the key.
    bool readBackNew(const QString& rowId, const std::vector<BoundValue>& keyBinds, QVariantList* out);
    // The next value of a sequence, for a new record's key.
    qint64 nextValue(const QString& sequence);
    void commitIfAsked();

   private:
    void resolve();
    unsigned int tableOidFromSql();
    bool readBackStatement(const std::vector<BoundValue>& keyBinds, QByteArray* sql, std::vector<BoundValue>* params);
    bool rowFrom(const Result& r, QVariantList* out);
    // The one row of a read-back statement; false when there is none or the read fails.
    bool readRow(const QByteArray& sql, const std::vector<BoundValue>& params, QVariantList* out);
    QByteArray whereKey(const Record& rec, const RowData* d, std::vector<BoundValue>& params);

    DataSetImp& s;
    TableInfo m_table;
  };

  class Locker {
   public:
    explicit Locker(DataSetImp& s) : s(s) {}
    // Locks the record's row without waiting and compares it with the values read; raises
    // DbError with the texts of AccessTexts when another user holds, changed or deleted it, and
    // then holds no lock of its own on the row. Answers whether the row is locked now.
    bool lockAndCheck(int record);

   private:
    DataSetImp& s;
  };

  // Rows written in the session's open transaction and not yet committed. They are lost when the
  // server ends the session before a commit: once the session is connected again, the data set
  // reads its rows again and names them (DataSet::changesLost).
  class Unsaved {
   public:
    explicit Unsaved(DataSetImp& s) : s(s) {}
    // Before a write: rows of a transaction that has ended meanwhile are saved or undone already.
    void beforeWrite();
    // After a write: the row, named by its values, is unsaved while the transaction stays open.
    void remember(const QVariantList& values);
    // What names a row to the user: its key, and the first text besides it.
    QString nameOf(const QVariantList& values);
    // An edit begins, or a change is cached: what it holds is lost too if the server ends the
    // session before it is saved.
    void watch() {
      if (s.session) follow();
    }

    QStringList rows;

   private:
    void follow();
    void reconnected();

    DataSetImp& s;
    QPointer<Session> m_followed;
    QMetaObject::Connection m_ended, m_reconnected;
  };

  class Cache {
   public:
    explicit Cache(DataSetImp& s) : s(s) {}
    bool pending() const { return !changeLog.empty(); }
    void clear();
    void logChange(quint64 id);
    void forget(quint64 id);
    void keepDeleted(const Record& rec, int position);
    void apply();
    void cancel();
    // The session's transaction was lost (a commit the server refused): what was applied in it
    // is pending again, as it stood before it was applied.
    void restoreApplied();
    // The session's transaction ended as asked: what was applied in it is settled.
    void forgetApplied() { applied.clear(); }

    // changes in the order they were made
    std::vector<quint64> changeLog;
    struct DeletedRecord {
      Record record;
      RowData data;
      int position;
    };
    std::vector<DeletedRecord> deleted;
    // What was applied in the session's open transaction, each record as it stood before, in the
    // order of applying.
    struct AppliedRecord {
      quint64 id;
      UpdateStatus status;
      quint8 flags;
      RowData data;
    };
    struct Applied {
      std::vector<quint64> changeLog;
      std::vector<AppliedRecord> records;
      std::vector<DeletedRecord> deleted;
    };
    std::vector<Applied> applied;
    // the values Field::value() answers while cached updates are applied one by one
    const QVariantList* applyValues = nullptr;

   private:
    // Applies one logged change; rows read back go to fresh, ROWIDs handlers gave to rowIds.
    void applyOne(quint64 id, QHash<quint64, QVariantList>& fresh, QHash<quint64, QString>& rowIds);

    DataSetImp& s;
  };

  class MasterLink {
   public:
    explicit MasterLink(DataSetImp& s) : s(s) {}
    void set(DataSet* master, const QStringList& masterFields, const QStringList& detailVariables);
    void detach();
    QList<DataSet*> details() const;
    QVariantList masterValues() const;
    // The master has a current row to follow.
    bool masterHasRow() const;
    void applyMasterValues(const QVariantList& values);
    // Opens again when the master moved to a row of other values.
    void follow();
    // Whether follow() would open again.
    bool wouldReopen() const;
    void refreshDetails();
    // The details, and theirs, read again when they next follow, though their master's values
    // are those they read with.
    void forgetFollowed();
    // A new record takes the master's values in the fields named like the variables.
    void setDetailDefaults();

    QPointer<DataSet> master;
    QStringList masterFields, detailVariables;
    QList<QPointer<DataSet>> detailList;
    QVariantList lastMasterValues;
    bool followedOnce = false;

   private:
    DataSetImp& s;
  };

  class Lookups {
   public:
    explicit Lookups(DataSetImp& s) : s(s) {}
    void invalidate() { m_index.clear(); }
    // The record whose fields equal the values, after fetching everything; -1 when none does.
    int find(const QString& fields, const QVariantList& values);
    // The value of a lookup field in a record of this data set.
    QVariant valueAt(int record, const Field& f) const;
    // Sets the key fields behind a lookup field to those of the looked-up value.
    void setValue(Field& f, const QVariant& v, bool internal);

   private:
    DataSetImp& s;
    QHash<QString, QHash<QString, int>> m_index;
  };

  class Background {
   public:
    explicit Background(DataSetImp& s) : s(s) {}
    static bool isSessionBusy(const Session* session);
    void start(DataSet::BackgroundOpenDone done);
    // Stops a running open and waits for its worker (the data set is going away).
    void stop() noexcept;

    bool opening = false;

   private:
    void runOnWorker(std::shared_ptr<OpenJob> job);
    // Waits until the worker has finished the open it runs, if any.
    void awaitWorker() noexcept;
    void takeAhead();
    void finish(std::shared_ptr<OpenJob> job);
    void releaseSession() noexcept;

    DataSetImp& s;
    bool m_busyRegistered = false;
    quint64 m_busySerial = 0;    // the session's serial: a later session at the same address is another
    std::future<void> m_worker;  // the open running on a worker thread
    // A result sent ahead is awaited here, on the data set's thread, as its answer comes in.
    std::shared_ptr<OpenJob> m_awaited;
    QSocketNotifier* m_answer = nullptr;
  };

  explicit DataSetImp(DataSet& ds) : ds(ds) {}

  void checkActive() const;
  void checkNotOpening() const;
  bool active() const { return state != DataSetState::Inactive; }
  bool editing() const { return state == DataSetState::Edit || state == DataSetState::Insert; }
  bool callApply(ApplyAction action) {
    QString unused;
    return callApply(action, unused);
  }
  // An Insert's handler may give the new row's ROWID.
  bool callApply(ApplyAction action, QString& newRowId) { return applyHandler && applyHandler(ds, action, newRowId); }

  // Opening: runs a prepared job on this thread and takes its rows in.
  void openNow(bool quiet);
  void install(OpenJob& job, bool quiet);
  // Shows no rows, as a read for a master without a current row would, without reading.
  void showNoRows();
  // Browses the rows now held from the first, and tells so.
  void showRows(bool quiet);
  // Prepares, runs and installs the opens of several data sets (each prepared as open() does,
  // hooks called), the reads on one session together where they can be.
  static void openAll(const std::vector<DataSetImp*>& sets, bool quiet);
  void clearRows();
  int fetchMore(int rows);

  // Values of any record: the edit buffer, lookup and calculated fields included.
  QVariant valueAt(int record, int field) const;
  QVariant currentValue(int field) const;
  void setFieldValue(Field& f, const QVariant& v, bool internal);
  bool inDatabase(int record) const;

  // Editing
  void newRecord(bool atEnd);
  void applyNewRecordDefaults();
  void finishEdit();
  void removeRecordAt(int record);
  // Gives up the row lock of an edit that ends unwritten, when it is all the transaction holds.
  void releaseRowLock() noexcept;
  // Locks and compares the edited row again when the transaction its lock was taken in has ended.
  void recheckLostLock();

  // Notifying views, or remembering to when controls are disabled.
  void notifyReset();
  void scrolled();
  void valuesChanged(int record);
  void setState(DataSetState st);
  // Tells the session that what the data set has pending may have changed (its state, its cached
  // updates), so that windows follow it without asking at intervals.
  void tellWork();

  DataSet& ds;

  // settings
  QPointer<Session> session;
  QString sql;
  std::vector<Variable> vars;
  int readBuffer = 25;
  bool queryAll = false;
  bool statementReadOnly = false;
  bool readOnly = false;
  bool commitOnPost = true;
  bool refreshAfterPost = true;
  bool cached = false;
  LockingMode locking = LockingMode::CheckImmediate;
  QString updatingTable;
  QString keyFieldNames;
  QString sequenceField, sequenceName;
  DataSet::Hooks hooks;
  DataSet::ApplyRecordRowIdHandler applyHandler;

  DataSetState state = DataSetState::Inactive;
  int disabled = 0;
  bool pendingNotify = false;
  // Only the current record moved while views heard nothing: they hear of the move alone, and
  // keep what they show of the rows (a grid its marked rows and where it is scrolled to).
  bool pendingMove = false;
  quint64 reads = 0;

  Fields fields{*this};
  Rows rows{*this};
  Cursor cursor{*this};
  Navigation nav{*this};
  EditBuffer edit;
  Writer writer{*this};
  Locker locker{*this};
  Cache cache{*this};
  Unsaved unsaved{*this};
  MasterLink link{*this};
  Lookups lookups{*this};
  Background background{*this};
};

}  // namespace oxa::db
