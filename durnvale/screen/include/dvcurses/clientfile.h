// The client's own files (the option files, the keymap, tile sets): never read or written through
// a pipe, a device or a folder, and never replaced while the user's version could not be read.
//
// A pipe or a device would block the client or feed it without end, so a path is only used when it
// is a regular file, and the user hears "PATH is not a regular file" otherwise. A file that exists
// but could not be read (refused as damaged, too large, not readable) is noted; before the client
// writes a new one over it, the old one is renamed to PATH.bad and the user is told.
#pragma once

#include <string>

// An open descriptor for reading the regular file at path (following links), or -1 with *problem
// set to the error number (EISDIR or ENOTREGULAR for what is no regular file). Never waits, never
// reports.
int try_open_regular_file(const std::string &path, int *problem);
bool file_is_missing(int problem);
// "could not open PATH: REASON", or "PATH is not a regular file".
std::string open_problem_text(const std::string &path, int problem);

// An open descriptor on the regular file at path (following links), or -1. A missing file is
// silent (*missing set); anything else (no permission, a pipe, a folder) is reported.
int open_client_file(const std::string &path, bool *missing = nullptr);

// False, reported, when path exists and is no regular file: nothing may be written through it.
bool may_write_client_file(const std::string &path);

// The file at path exists but the client could not use what it holds.
void note_unreadable_file(const std::string &path);
// Before a noted file is replaced: renames it to PATH.bad and says so. False (reported) when it
// could not be kept aside; the caller then leaves the file alone.
bool keep_unreadable_file_aside(const std::string &path);
// Forgets every noted file (tests, and a fresh start).
void forget_unreadable_files();
