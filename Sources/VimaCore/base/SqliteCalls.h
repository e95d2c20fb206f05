#pragma once

#include <string>

#include <sqlite3.h>

// The calls into SQLite that the program makes, bound when a run first reads
// a database (the privacy permissions): no other run loads it.
struct SqliteCalls {
    decltype(&::sqlite3_open_v2) openV2;
    decltype(&::sqlite3_prepare_v2) prepareV2;
    decltype(&::sqlite3_bind_int64) bindInt64;
    decltype(&::sqlite3_step) step;
    decltype(&::sqlite3_column_type) columnType;
    decltype(&::sqlite3_column_text) columnText;
    decltype(&::sqlite3_column_bytes) columnBytes;
    decltype(&::sqlite3_column_int) columnInt;
    decltype(&::sqlite3_column_int64) columnInt64;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_close) close;
};

// SQLite's calls; null when the library cannot be loaded, with `why` saying
// so.
const SqliteCalls* sqliteCalls(std::string* why = nullptr);
