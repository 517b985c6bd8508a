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
    bool torn = false;
};

// CRC-32 of a header or a record payload.
uint32_t log_checksum(const void *data, size_t len);
std::vector<unsigned char> encode_header(const LogHeader &h);
bool decode_header(const unsigned char *bytes, size_t len, LogHeader &h);
std::vector<unsigned char> encode_record(const LogRecord &r);
bool read_header(int fd, LogHeader &h);
// False when the file is no game; a torn last record is reported, not an error.
bool read_log(int fd, LogContents &out);
bool write_header(int fd, const LogHeader &h);
bool append_record(int fd, const LogRecord &r);

} // namespace dv
