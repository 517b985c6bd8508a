/*
 * Turns a saved game's log into bytes and back, and moves those bytes to and from a file
 * descriptor. A log is a fixed-size header followed by records, each framed as a 4-byte length, a
 * payload and a checksum of the payload, with every integer stored low byte first. The writers
 * build a complete byte buffer and hand it to write_all at an explicit offset, while read_log
 * loads the file, checks the header and walks the records until the end or the first one that
 * fails. write_new_log has to come before append_records, because read_log accepts a log only if
 * its first record is REC_OPTIONS. The writers do not flush to disk; that takes a separate
 * sync_log call.
 */
#include "savelog.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace dv {

namespace {

// Eight bare bytes with no terminating zero, so they are copied and compared by length, never as a
// C string.
constexpr char LOG_MAGIC[8] = {'V', 'L', 'M', 'R', 'L', 'O', 'G', '1'};
constexpr uint32_t LOG_VERSION = 1;
// Largest payload a reader accepts, type byte included: 1,048,576 bytes. It keeps a garbage length
// from being taken seriously.
constexpr uint32_t MAX_RECORD = 1 << 20;

class Out {
  public:
    void u8(unsigned v) { bytes.push_back(static_cast<unsigned char>(v)); }
    void u16(unsigned v) {
        u8(v & 0xff);
        u8((v >> 8) & 0xff);
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; i++)
            u8((v >> (8 * i)) & 0xff);
    }
    void i32(int v) { u32(static_cast<uint32_t>(v)); }
    // The length goes first in 16 bits, so "abc" takes five bytes: 3, 0, then the letters. Text
    // beyond 65535 bytes is cut to fit the length field.
    void str(const std::string &s) {
        size_t n = std::min<size_t>(s.size(), 0xffff);
        u16(static_cast<unsigned>(n));
        bytes.insert(bytes.end(), s.begin(), s.begin() + static_cast<long>(n));
    }
    std::vector<unsigned char> bytes;
};

// Reads back what Out writes. Failure is sticky: after one read past the end, every later read
// yields zero or an empty string, so callers can decode a run of fields and test ok() once
// afterwards.
class In {
  public:
    In(const unsigned char *p, size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    bool done() const { return pos_ == n_; }
    unsigned u8() { return need(1) ? p_[pos_++] : 0; }
    unsigned u16() {
        // The low byte is read in its own statement because C++ does not fix the order in which
        // the operands of | are evaluated.
        unsigned lo = u8();
        return lo | u8() << 8;
    }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= static_cast<uint32_t>(u8()) << (8 * i);
        return v;
    }
    int i32() { return static_cast<int>(u32()); }
    std::string str() {
        unsigned n = u16();
        if (!need(n))
            return {};
        std::string s(reinterpret_cast<const char *>(p_ + pos_), n);
        pos_ += n;
        return s;
    }

  private:
    bool need(size_t k) {
        // pos_ never passes n_, so the subtraction cannot wrap. Adding k to pos_ is avoided for
        // the same reason.
        if (n_ - pos_ < k)
            ok_ = false;
        return ok_;
    }
    const unsigned char *p_;
    size_t n_, pos_ = 0;
    bool ok_ = true;
};

uint32_t get_u32(const unsigned char *p) {
    // The top byte is widened to unsigned before the shift; as an int, a value of 0x80 or more
    // would land in the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Loops because pwrite may write fewer bytes than asked. On false, errno tells why, and part of
// the data may already be in the file.
bool write_all(int fd, const unsigned char *p, size_t n, off_t at) {
    while (n > 0) {
        ssize_t w = pwrite(fd, p, n, at);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // A zero return does not set errno, so a reason is supplied for the caller to report.
            if (w == 0)
                errno = ENOSPC;
            return false;
        }
        p += w, n -= static_cast<size_t>(w), at += w;
    }
    return true;
}

// Decodes the payload after its type byte, which parse_record has already taken. Fields must be
// read in exactly the order encode_record writes them.
bool decode_payload(RecordType type, In &in, LogRecord &r) {
    r.type = type;
    if (type != REC_COMMAND) {
        r.text = in.str();
        return in.ok() && in.done();
    }
    Command &c = r.cmd;
    c.name = in.str();
    c.argtype = in.u32();
    c.dir = in.i32();
    // Through int16_t the sign comes back: -1 is stored as 0xffff and would otherwise read as
    // 65535.
    c.x = static_cast<int16_t>(in.u16());
    c.y = static_cast<int16_t>(in.u16());
    c.invlet = static_cast<char>(in.u8());
    c.limit = in.i32();
    c.str = in.str();
    unsigned nanswers = in.u16();
    // Testing ok() in both loops stops a false count early: if it claims 65535 answers but the
    // bytes run out in the first, the loop ends there.
    for (unsigned i = 0; i < nanswers && in.ok(); i++) {
        Answer a;
        a.kind = static_cast<char>(in.u8());
        unsigned nints = in.u16();
        for (unsigned k = 0; k < nints && in.ok(); k++)
            a.ints.push_back(in.i32());
        a.text = in.str();
        r.answers.push_back(std::move(a));
    }
    // Leftover bytes are refused as well as missing ones, and so is a command without a name.
    return in.ok() && in.done() && !c.name.empty();
}

} // namespace

uint32_t log_checksum(const void *data, size_t len) {
    return static_cast<uint32_t>(::crc32(0, static_cast<const Bytef *>(data), static_cast<uInt>(len)));
}

std::vector<unsigned char> encode_header(const LogHeader &h) {
    // The zero fill terminates the two text fields, which are copied at most one byte short of
    // their limits, and gives unused bytes a fixed value for the checksum.
    std::vector<unsigned char> b(LOG_HEADER_SIZE, 0);
    std::memcpy(b.data(), LOG_MAGIC, 8);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(8, LOG_VERSION);
    put32(12, h.state);
    put32(16, static_cast<uint32_t>(h.seed));
    put32(20, static_cast<uint32_t>(h.seed >> 32));
    put32(24, static_cast<uint32_t>(h.mode));
    put32(28, static_cast<uint32_t>(h.role));
    put32(32, static_cast<uint32_t>(h.race));
    put32(36, static_cast<uint32_t>(h.gend));
    put32(40, static_cast<uint32_t>(h.align));
    std::memcpy(&b[44], h.name.data(), std::min<size_t>(h.name.size(), PL_NSIZ - 1));
    std::memcpy(&b[76], h.game_state.data(), std::min<size_t>(h.game_state.size(), COLNO - 1));
    put32(156, h.birthdate);
    put32(160, static_cast<uint32_t>(h.game_id));
    put32(164, static_cast<uint32_t>(h.game_id >> 32));
    // Must stay last, since it covers all 252 bytes before it.
    put32(252, log_checksum(b.data(), 252));
    return b;
}

bool decode_header(const unsigned char *b, size_t len, LogHeader &h) {
    // The length test comes first, so an empty buffer is never dereferenced.
    if (len < LOG_HEADER_SIZE || std::memcmp(b, LOG_MAGIC, 8) != 0 || get_u32(b + 8) != LOG_VERSION ||
        get_u32(b + 252) != log_checksum(b, 252))
        return false;
    uint32_t state = get_u32(b + 12);
    if (state > LOGSTATE_DONE)
        return false;
    h.state = static_cast<LogState>(state);
    h.seed = get_u32(b + 16) | static_cast<uint64_t>(get_u32(b + 20)) << 32;
    h.mode = static_cast<int>(get_u32(b + 24));
    h.role = static_cast<int>(get_u32(b + 28));
    h.race = static_cast<int>(get_u32(b + 32));
    h.gend = static_cast<int>(get_u32(b + 36));
    h.align = static_cast<int>(get_u32(b + 40));
    h.name.assign(reinterpret_cast<const char *>(b + 44),
                  strnlen(reinterpret_cast<const char *>(b + 44), PL_NSIZ - 1));
    h.game_state.assign(reinterpret_cast<const char *>(b + 76),
                        strnlen(reinterpret_cast<const char *>(b + 76), COLNO - 1));
    h.birthdate = get_u32(b + 156);
    h.game_id = get_u32(b + 160) | static_cast<uint64_t>(get_u32(b + 164)) << 32;
    // A matching checksum only shows the bytes are as written; the choices must also exist in the
    // current role tables. On false here, h has already been filled in.
    const dv_roles_info *ri = dv_get_roles();
    return h.mode >= MODE_NORMAL && h.mode <= MODE_SETSEED && h.role >= 0 && h.role < ri->num_roles &&
           h.race >= 0 && h.race < ri->num_races && h.gend >= 0 && h.gend < ri->num_genders && h.align >= 0 &&
           h.align < ri->num_aligns;
}

std::vector<unsigned char> encode_record(const LogRecord &r) {
    Out payload;
    payload.u8(static_cast<unsigned char>(r.type));
    if (r.type != REC_COMMAND) {
        payload.str(r.text);
    } else {
        const Command &c = r.cmd;
        payload.str(c.name);
        payload.u32(c.argtype);
        payload.i32(c.dir);
        payload.u16(static_cast<uint16_t>(c.x));
        payload.u16(static_cast<uint16_t>(c.y));
        payload.u8(static_cast<unsigned char>(c.invlet));
        payload.i32(c.limit);
        payload.str(c.str);
        payload.u16(static_cast<unsigned>(r.answers.size()));
        for (const Answer &a : r.answers) {
            payload.u8(static_cast<unsigned char>(a.kind));
            payload.u16(static_cast<unsigned>(a.ints.size()));
            for (int v : a.ints)
                payload.i32(v);
            payload.str(a.text);
        }
    }
    Out framed;
    framed.u32(static_cast<uint32_t>(payload.bytes.size()));
    framed.bytes.insert(framed.bytes.end(), payload.bytes.begin(), payload.bytes.end());
    framed.u32(log_checksum(payload.bytes.data(), payload.bytes.size()));
    return framed.bytes;
}

namespace {

bool is_record_type(unsigned char c) {
    return c == REC_OPTIONS || c == REC_COMMAND || c == REC_SETOPTION || c == REC_END;
}

// The record framed at `pos`, if the bytes there are a whole record that passes its checks.
bool parse_record(const std::vector<unsigned char> &data, size_t pos, LogRecord &r, size_t &next) {
    // The smallest frame is 9 bytes: 4 of length, 1 of type, 4 of checksum. This also keeps the
    // subtraction of 8 below from wrapping.
    if (data.size() - pos < 9)
        return false;
    uint32_t len = get_u32(&data[pos]);
    if (len < 1 || len > MAX_RECORD || data.size() - pos - 8 < len ||
        get_u32(&data[pos + 4 + len]) != log_checksum(&data[pos + 4], len))
        return false;
    In in(&data[pos + 5], len - 1);
    if (!decode_payload(static_cast<RecordType>(data[pos + 4]), in, r))
        return false;
    // A text record holding "ab" has a payload of 1 + 2 + 2 = 5 bytes, so the next record starts
    // 13 bytes on.
    next = pos + 8 + len;
    return true;
}

// Whether a record with a good checksum starts anywhere after `pos`. An interrupted write leaves
// at most a part of one record behind, so finding one means the log was damaged. Garbage that
// would take long to search is taken for damage too: refusing it loses nothing.
bool whole_record_after(const std::vector<unsigned char> &data, size_t pos) {
    constexpr size_t SEARCH_BUDGET = size_t{64} << 20;
    size_t checked = 0;
    for (size_t at = pos + 1; at + 9 <= data.size(); at++) {
        uint32_t len = get_u32(&data[at]);
        // These cheap tests reject most offsets before a checksum has to be computed.
        if (len < 1 || len > MAX_RECORD || data.size() - at - 8 < len || !is_record_type(data[at + 4]))
            continue;
        // The budget counts bytes checksummed, not offsets tried: 64 candidates of the largest
        // size just fit, and the next one ends the search.
        if ((checked += len) > SEARCH_BUDGET)
            return true;
        if (get_u32(&data[at + 4 + len]) == log_checksum(&data[at + 4], len))
            return true;
    }
    return false;
}

std::vector<unsigned char> read_whole(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(LOG_HEADER_SIZE))
        return {};
    std::vector<unsigned char> data(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < data.size()) {
        ssize_t n = pread(fd, data.data() + got, data.size() - got, static_cast<off_t>(got));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    // Keeps only the bytes really read, in case the file ended sooner than fstat reported.
    data.resize(got);
    return data;
}

} // namespace

LogCheck read_log(int fd, LogContents &out) {
    std::vector<unsigned char> data = read_whole(fd);
    if (!decode_header(data.data(), data.size(), out.header))
        return LOG_NO_GAME;
    size_t pos = LOG_HEADER_SIZE;
    // Advances only past accepted records, so it marks where the intact part of the log ends.
    out.valid_size = pos;
    while (pos < data.size()) {
        LogRecord r;
        size_t next = 0;
        if (!parse_record(data, pos, r, next)) {
            if (whole_record_after(data, pos))
                return LOG_DAMAGED;
            out.torn = true;
            break;
        }
        out.records.push_back(std::move(r));
        pos = next;
        out.valid_size = pos;
    }
    // A header with no records after it counts as no game.
    return !out.records.empty() && out.records[0].type == REC_OPTIONS ? LOG_GOOD : LOG_NO_GAME;
}

bool write_new_log(int fd, const LogHeader &h, const LogRecord &options) {
    std::vector<unsigned char> b = encode_header(h), first = encode_record(options);
    b.insert(b.end(), first.begin(), first.end());
    return write_all(fd, b.data(), b.size(), 0);
}

// Overwrites the header in place and leaves the records behind it untouched.
bool write_header(int fd, const LogHeader &h) {
    std::vector<unsigned char> b = encode_header(h);
    return write_all(fd, b.data(), b.size(), 0);
}

bool append_records(int fd, const std::vector<LogRecord> &records) {
    std::vector<unsigned char> b;
    for (const LogRecord &r : records) {
        std::vector<unsigned char> one = encode_record(r);
        b.insert(b.end(), one.begin(), one.end());
    }
    // Appends at the end of the file, not at valid_size. A torn tail has to be cut off first, or
    // the next read_log would find whole records after the broken one and report LOG_DAMAGED.
    off_t end = lseek(fd, 0, SEEK_END);
    return end >= 0 && write_all(fd, b.data(), b.size(), end);
}

bool sync_log(int fd) {
    int r;
    do
        r = fdatasync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

} // namespace dv
