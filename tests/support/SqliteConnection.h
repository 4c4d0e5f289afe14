#pragma once
// Test support: a plain SQLite connection to a games store, standing for another process that
// holds it (a lock, a damaged file, an older game's tables).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace whirlix::testing {

struct SqliteConnection {
  explicit SqliteConnection(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db); }
  ~SqliteConnection() { sqlite3_close(db); }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  void Run(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
    sqlite3_free(error);
  }
  // The first column of the first row, or -1 without one.
  std::int64_t Number(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    std::int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return value;
  }

  sqlite3* db = nullptr;
};

}  // namespace whirlix::testing
