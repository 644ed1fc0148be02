#pragma once
// A scratch SQLite database file made with the SQLite C API for the dataset tests, and a
// connection on it. The file is removed when the object goes.

#include <string>

#include "platform/db/SqlExpr.h"

namespace vemora::test {

// A whole file as bytes ("" when it cannot be read).
std::string ReadTextFile(const std::string& Path);

class SqlTestDatabase {
 public:
  // Creates the file and runs the script on it (tables Sections, Items, Ten and Kinds; see .cpp).
  SqlTestDatabase();
  // Creates the file and runs this script on it instead.
  explicit SqlTestDatabase(const std::string& Script);
  ~SqlTestDatabase();
  SqlTestDatabase(const SqlTestDatabase&) = delete;
  SqlTestDatabase& operator=(const SqlTestDatabase&) = delete;

  const std::string& Path() const { return FPath; }
  // A connection on the file, with the viewer's settings (not connected yet).
  TSQLConnection& Connection() { return FConnection; }
  // Runs SQL on the file directly (outside the connection); fails the test on error.
  void Exec(const std::string& sql);
  // The value of a one-value query run directly on the file ("" for NULL or no row).
  std::string Scalar(const std::string& sql);

 private:
  std::string FPath;
  TSQLConnection FConnection;
};

}  // namespace vemora::test
