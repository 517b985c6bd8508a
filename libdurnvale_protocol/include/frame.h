// Frames on the wire: a 4-byte big-endian payload length, then one JSON object. The reader takes
// bytes as they come and never holds more than one frame beyond what it was given.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "protocol.h"

namespace dvproto {

using json = nlohmann::json;

// The frame of a message, or nullopt when its payload would exceed MAX_PAYLOAD.
std::optional<std::string> encode_frame(const json &message);

class FrameReader {
  public:
    enum class Status { need_more, frame, error };

    void feed(const char *data, std::size_t size);
    void feed(std::string_view bytes) { feed(bytes.data(), bytes.size()); }

    // The next complete payload into `payload`; error for an oversized or empty length (decided
    // from the header alone) and every call after it.
    Status next(std::string &payload);

    // Bytes still missing before the frame in progress is whole (the header's 4 when idle).
    std::size_t missing() const;
    // Bytes held that no next() has taken yet.
    std::size_t buffered() const { return buffer_.size() - start_; }
    const std::string &error() const { return error_; }

  private:
    std::string buffer_;
    std::size_t start_ = 0;
    std::string error_;
};

// A payload checked and parsed: UTF-8 JSON, an object with a string "t", nesting, string and
// array sizes within the limits. Throws BadMessage otherwise.
json parse_payload(std::string_view payload);

Kind message_kind(const json &message);
json make_message(Kind kind);                  // {"t": name}
json make_message(Kind kind, std::int64_t id); // {"t": name, "id": id}

} // namespace dvproto
