/*
 * Opens libsqlite3.so.0 and binds the SQLite calls the program uses, the first time sqliteCalls is
 * called; later calls return the same table, or null with the same reason when the library did not
 * load or lacked a name.
 */
#include "base/SqliteCalls.h"

#include "base/SharedLibrary.h"

const SqliteCalls* sqliteCalls(std::string* why) {
    // A static local is initialised once even when threads race, so the library is opened at most
    // once per process.
    static const LibraryCalls<SqliteCalls> loaded({"libsqlite3.so.0"}, [](SharedLibrary& library, SqliteCalls& calls) {
        library.bind(calls.openV2, "sqlite3_open_v2");
        library.bind(calls.prepareV2, "sqlite3_prepare_v2");
        library.bind(calls.bindInt64, "sqlite3_bind_int64");
        library.bind(calls.step, "sqlite3_step");
        library.bind(calls.columnType, "sqlite3_column_type");
        library.bind(calls.columnText, "sqlite3_column_text");
        library.bind(calls.columnBytes, "sqlite3_column_bytes");
        library.bind(calls.columnInt, "sqlite3_column_int");
        library.bind(calls.columnInt64, "sqlite3_column_int64");
        library.bind(calls.finalize, "sqlite3_finalize");
        library.bind(calls.close, "sqlite3_close");
    });
    return loaded.get(why);
}
