/*
 * Makes a temporary SQLite file, fills it by script and offers a configured but unopened
 * connection on it. Exec and Scalar each open and close their own SQLite handle on the same path,
 * so they work whether or not the connection is open. The file lives as long as the object.
 */
#include "SqlTestDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vemora::test {

namespace {
// Sections of a bill of materials, their items (one column of each declared type the layer maps),
// ten numbered rows, and a table of the less common column kinds.
const char* kScript =
    "CREATE TABLE Sections (ID INTEGER PRIMARY KEY, NAME VARCHAR(40));"
    "INSERT INTO Sections VALUES (1, 'Лотки'), (2, 'Крепёж'), (3, 'Пустой');"
    "CREATE TABLE Items (ID INTEGER PRIMARY KEY, SECTION_ID INTEGER, CODE VARCHAR(10),"
    " NAME VARCHAR(100), QTY DOUBLE, PRICE NUMERIC(12,2), MADE DATETIME, NOTE TEXT, PIC BLOB, OK BOOLEAN,"
    " STAMP TIMESTAMP);"
    "INSERT INTO Items VALUES (1, 1, 'Л-1', 'Лоток 100х50', 1.5, 10.25, '2026-03-05 14:30:00', 'Примечание',"
    " x'00FF', 1, '2026-03-05 10:00:00');"
    "INSERT INTO Items VALUES (2, 1, 'Л-2', 'Лоток 200х50', 2, 20, '2026-03-06', NULL, NULL, 0, NULL);"
    "INSERT INTO Items VALUES (3, 2, 'К-1', 'Консоль', 10, NULL, NULL, NULL, NULL, NULL, NULL);"
    "CREATE TABLE Ten (N INTEGER, NAME VARCHAR(20));"
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10)"
    " INSERT INTO Ten SELECT x, 'Строка ' || x FROM c;";
}  // namespace

std::string ReadTextFile(const std::string& Path) {
  // Binary mode keeps the bytes as stored. When the open fails, nothing is streamed and the result
  // is empty.
  std::ifstream in(Path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

SqlTestDatabase::SqlTestDatabase() : SqlTestDatabase(kScript) {}

SqlTestDatabase::SqlTestDatabase(const std::string& Script) {
  // mkstemp replaces the X characters in place and creates the file, so the array must be
  // writable. The descriptor is closed at once because SQLite opens the file by path, and an empty
  // file counts as a new database.
  char tmpl[] = "/tmp/vemora-engine-dbXXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd < 0) std::abort();
  close(fd);
  FPath = tmpl;
  Exec(Script);
  FConnection.SetConnectionName(u"SQLITECONNECTION");
  FConnection.SetDriverName(u"Sqlite");
  FConnection.SetLoginPrompt(false);
  FConnection.Params().Add(u"DriverName=Sqlite");
  FConnection.Params().Add(u"Database=" + Utf8ToUnicode(FPath));
}

SqlTestDatabase::~SqlTestDatabase() {
  // The connection lets go of the file before its name is removed.
  FConnection.Close();
  unlink(FPath.c_str());
}

void SqlTestDatabase::Exec(const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(FPath.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
  // err stays null on success, which sqlite3_free accepts.
  sqlite3_free(err);
  sqlite3_close(db);
}

std::string SqlTestDatabase::Scalar(const std::string& sql) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open(FPath.c_str(), &db) != SQLITE_OK) return result;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    // The text belongs to the statement, so it is copied before finalize. A null pointer here
    // means SQL NULL and leaves the result empty.
    if (const unsigned char* t = sqlite3_column_text(st, 0)) result = reinterpret_cast<const char*>(t);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return result;
}

}  // namespace vemora::test
