/*
 * Binds the libarchive entry points used for reading zip entries into one ArchiveCalls table. The
 * library is loaded on the first call, and the table is kept in a function-local static that every
 * later call reuses.
 */
#include "base/ArchiveCalls.h"

#include "base/SharedLibrary.h"

const ArchiveCalls* archiveCalls(std::string* why) {
    // A function-local static is initialised once, even when the first calls come from several
    // threads at the same time.
    static const LibraryCalls<ArchiveCalls> loaded({"libarchive.so.13"}, [](SharedLibrary& library, ArchiveCalls& calls) {
        library.bind(calls.readNew, "archive_read_new");
        library.bind(calls.readSupportFormatZip, "archive_read_support_format_zip");
        library.bind(calls.readOpenFd, "archive_read_open_fd");
        library.bind(calls.readNextHeader, "archive_read_next_header");
        library.bind(calls.readDataBlock, "archive_read_data_block");
        library.bind(calls.readFree, "archive_read_free");
        library.bind(calls.entryPathname, "archive_entry_pathname");
        library.bind(calls.entryFiletype, "archive_entry_filetype");
    });
    return loaded.get(why);
}
