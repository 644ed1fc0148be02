// Iterating a large query through the report dataset (First/Next/Eof, GetValue of every field)
// against a plain sqlite3_step loop reading the same columns. Goal: within 3x.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/frxDBSet.h"
#include "platform/db/SqlExpr.h"

namespace {

// Must equal the limit written as a literal in the SQL of DatabasePath; both benchmarks report an
// error when their row count differs.
constexpr int kRows = 1000000;
// The plain loop reads these columns by index and the dataset by name, so a change here has to be
// carried into both.
const char* kSelect = "SELECT ID, CODE, QTY, PRICE FROM Rows ORDER BY ID";

// The database file, made once per run and removed at exit.
const std::string& DatabasePath() {
  // A function-level static, so the file is built on the first call and later calls return the
  // same path.
  static const std::string path = [] {
    char tmpl[] = "/tmp/vemora-bench-dbXXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) std::abort();
    // SQLite opens the file by its path, so the descriptor is not needed. An empty file is a valid
    // start for a new database.
    close(fd);
    sqlite3* db = nullptr;
    sqlite3_open(tmpl, &db);
    // Row 1234 becomes 'Л-1234', 617 and 234.25.
    sqlite3_exec(db,
                 "CREATE TABLE Rows (ID INTEGER PRIMARY KEY, CODE VARCHAR(20), QTY DOUBLE, PRICE NUMERIC(12,2));"
                 "BEGIN;"
                 "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000)"
                 " INSERT INTO Rows SELECT x, 'Л-' || x, x * 0.5, x % 1000 + 0.25 FROM c;"
                 "COMMIT;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // atexit takes a plain function, so the lambda can't capture and needs a static. This one is
    // complete before the handler is registered and therefore outlives it; path is finished later
    // and is destroyed before the handler runs.
    static const std::string keep = tmpl;
    std::atexit([] { unlink(keep.c_str()); });
    return std::string(tmpl);
  }();
  return path;
}

void BM_PlainSqliteStep(benchmark::State& state) {
  const std::string& path = DatabasePath();
  for (auto _ : state) {
    // Opening, preparing and closing are timed here, as the connection and query setup is in the
    // dataset benchmark.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
    int64_t sum = 0;
    size_t bytes = 0;
    double qty = 0, price = 0;
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      sum += sqlite3_column_int64(st, 0);
      const unsigned char* code = sqlite3_column_text(st, 1);
      // Asked for after sqlite3_column_text, so it gives the length of the UTF-8 text.
      bytes += static_cast<size_t>(sqlite3_column_bytes(st, 1));
      benchmark::DoNotOptimize(code);
      qty += sqlite3_column_double(st, 2);
      price += sqlite3_column_double(st, 3);
      ++rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Folds all the sums into one used value, so the compiler can't discard the column reads.
    benchmark::DoNotOptimize(sum + static_cast<int64_t>(bytes) + static_cast<int64_t>(qty + price));
    if (rows != kRows) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainSqliteStep)->Unit(benchmark::kMillisecond);

void BM_ReportDatasetIteration(benchmark::State& state) {
  const std::string& path = DatabasePath();
  using namespace vemora;
  const UnicodeString fields[] = {u"ID", u"CODE", u"QTY", u"PRICE"};
  for (auto _ : state) {
    // Declared in order of dependence: the dataset is destroyed first, then the query, then the
    // connection.
    TSQLConnection conn;
    conn.Params().Add(u"Database=" + Utf8ToUnicode(path));
    TSQLQuery query;
    query.SetSQLConnection(&conn);
    query.SQL().SetText(Utf8ToUnicode(kSelect));
    TfrxDBDataset ds(nullptr);
    ds.SetName(u"Rows");
    ds.SetDataSet(&query);
    ds.Initialize();
    int rows = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      for (const UnicodeString& f : fields) {
        // Looked up by name for each field, which makes four million calls per iteration.
        Variant v = ds.GetValue(f);
        benchmark::DoNotOptimize(v);
      }
      ++rows;
    }
    ds.Finalize();
    if (rows != kRows) state.SkipWithError("wrong row count");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReportDatasetIteration)->Unit(benchmark::kMillisecond);

}  // namespace
