#pragma once

#include <string>

#include <archive.h>
#include <archive_entry.h>

// The calls into libarchive that the program makes, bound when a run first
// opens an archive (the threat scan's look inside zip files): it and its
// compression libraries are loaded by no other run.
struct ArchiveCalls {
    decltype(&::archive_read_new) readNew;
    decltype(&::archive_read_support_format_zip) readSupportFormatZip;
    decltype(&::archive_read_open_fd) readOpenFd;
    decltype(&::archive_read_next_header) readNextHeader;
    decltype(&::archive_read_data_block) readDataBlock;
    decltype(&::archive_read_free) readFree;
    decltype(&::archive_entry_pathname) entryPathname;
    decltype(&::archive_entry_filetype) entryFiletype;
};

// libarchive's calls; null when the library cannot be loaded, with `why`
// saying so.
const ArchiveCalls* archiveCalls(std::string* why = nullptr);
