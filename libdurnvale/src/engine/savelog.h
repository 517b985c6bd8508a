// The save file: a fixed header followed by an append-only log of length- and checksum-framed
// records, one per command played.
#pragma once

#include "game.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dv {

inline constexpr size_t LOG_HEADER_SIZE = 256;

enum LogState : uint32_t { LOGSTATE_SAVED = 0, LOGSTATE_OPEN = 1, LOGSTATE_DONE = 2 };

struct LogHeader {
    LogState state = LOGSTATE_SAVED;
    uint64_t seed = 0;
    int mode = MODE_NORMAL;
    int role = 0, race = 0, gend = 0, align = 0;
    std::string name;
    std::string game_state;
    uint32_t birthdate = 0; // the day the game began, YYYYMMDD; 0 in logs from before it was kept
    uint64_t game_id = 0;   // ties the game's score entry to it; 0 in logs from before it was kept
};

enum RecordType : char { REC_OPTIONS = 'O', REC_COMMAND = 'C', REC_SETOPTION = 'S', REC_END = 'E' };

struct LogRecord {
    RecordType type = REC_COMMAND;
    std::string text; // options, set-option and end records
    Command cmd;
    std::vector<Answer> answers;
};

struct LogContents {
    LogHeader header;
    std::vector<LogRecord> records;
    uint64_t valid_size = 0; // the file up to the end of the last whole record
    bool torn = false;       // the last record is cut short or fails its checks
};

// A log is damaged when a record fails its checks and whole records follow it: that is no
// interrupted write, and dropping the rest would silently lose what was played after it.
enum LogCheck { LOG_NO_GAME, LOG_DAMAGED, LOG_GOOD };

// CRC-32 of a header or a record payload.
uint32_t log_checksum(const void *data, size_t len);
std::vector<unsigned char> encode_header(const LogHeader &h);
bool decode_header(const unsigned char *bytes, size_t len, LogHeader &h);
std::vector<unsigned char> encode_record(const LogRecord &r);
// Only reads the file; a torn last record is reported in `out`, not an error.
LogCheck read_log(int fd, LogContents &out);
// The writers answer false with errno set when the bytes did not all reach the file.
// A new log in an empty file, header and options record in one write.
bool write_new_log(int fd, const LogHeader &h, const LogRecord &options);
bool write_header(int fd, const LogHeader &h);
// The records go out in one write at the end of the file.
bool append_records(int fd, const std::vector<LogRecord> &records);
inline bool append_record(int fd, const LogRecord &r) {
    return append_records(fd, {r});
}
// What is written so far survives a power cut once this answers true.
bool sync_log(int fd);

} // namespace dv
