/*
 * Turns JSON messages into length-prefixed frames and back. On the sending side, make_message
 * builds an object whose "t" holds the kind's name, and encode_frame puts a four-byte length
 * before its text. On the receiving side, bytes go into FrameReader through feed(), next() takes
 * out one payload at a time, and parse_payload checks it before message_kind looks up the kind. A
 * bad length puts the reader into a lasting error state, because the start of the next frame can
 * no longer be found.
 */
#include "frame.h"

namespace dvproto {

namespace {

std::uint32_t read_length(const char *header) {
    // Where char is signed, a byte such as 0xC8 would widen to a negative number and spoil the
    // upper bits, hence the unsigned view.
    const auto *bytes = reinterpret_cast<const unsigned char *>(header);
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           std::uint32_t(bytes[3]);
}

// Refuses a document past the limits while it is being parsed, so an oversized part is never
// built into a value that anything reads.
bool check_parse_event(int depth, json::parse_event_t event, json &parsed) {
    switch (event) {
    case json::parse_event_t::object_start:
    case json::parse_event_t::array_start:
        // The outermost container arrives with depth 0, so exactly MAX_DEPTH nested levels are
        // accepted.
        if (depth >= MAX_DEPTH)
            throw BadMessage("nested deeper than " + std::to_string(MAX_DEPTH));
        break;
    case json::parse_event_t::key:
    case json::parse_event_t::value:
        if (parsed.is_string() && parsed.get_ref<const std::string &>().size() > MAX_STRING)
            throw BadMessage("a string longer than " + std::to_string(MAX_STRING) + " bytes");
        break;
    case json::parse_event_t::array_end:
    case json::parse_event_t::object_end:
        // Objects come here as well, so their member count has the same limit as an array's
        // length.
        if (parsed.size() > MAX_ARRAY)
            throw BadMessage("a list longer than " + std::to_string(MAX_ARRAY));
        break;
    }
    return true;
}

} // namespace

std::optional<std::string> encode_frame(const json &message) {
    // With the replace handler, invalid UTF-8 becomes the replacement character; the default
    // handler would throw.
    std::string payload = message.dump(-1, ' ', false, json::error_handler_t::replace);
    if (payload.empty() || payload.size() > MAX_PAYLOAD)
        return std::nullopt;
    const auto size = static_cast<std::uint32_t>(payload.size());
    std::string frame;
    frame.reserve(FRAME_HEADER + payload.size());
    // The most significant byte goes first, matching read_length: a payload of 300 bytes gets the
    // header 00 00 01 2C.
    frame.push_back(static_cast<char>(size >> 24));
    frame.push_back(static_cast<char>(size >> 16 & 0xff));
    frame.push_back(static_cast<char>(size >> 8 & 0xff));
    frame.push_back(static_cast<char>(size & 0xff));
    frame += payload;
    return frame;
}

void FrameReader::feed(const char *data, std::size_t size) {
    if (!error_.empty())
        return;
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    buffer_.append(data, size);
}

// Call it until it stops returning frame, since one feed() may bring several frames. The payload
// is written only when a frame is returned.
FrameReader::Status FrameReader::next(std::string &payload) {
    if (!error_.empty())
        return Status::error;
    const std::size_t available = buffer_.size() - start_;
    if (available < FRAME_HEADER)
        return Status::need_more;
    const std::uint32_t length = read_length(buffer_.data() + start_);
    // The length is judged before its payload arrives, so an excessive one is refused without
    // buffering that much data.
    if (length == 0 || length > MAX_PAYLOAD) {
        error_ = length == 0 ? "an empty frame"
                             : "a frame of " + std::to_string(length) + " bytes, above the limit";
        buffer_.clear();
        start_ = 0;
        return Status::error;
    }
    if (available < FRAME_HEADER + length)
        return Status::need_more;
    payload.assign(buffer_, start_ + FRAME_HEADER, length);
    start_ += FRAME_HEADER + length;
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > MAX_PAYLOAD) {
        // Consumed bytes are normally just skipped by start_. Erasing moves the remainder to the
        // front, so it waits until more than MAX_PAYLOAD bytes are spent rather than running for
        // each frame.
        buffer_.erase(0, start_);
        start_ = 0;
    }
    return Status::frame;
}

// Counts in two stages: with 1 byte of the header present it returns the rest of the header, and
// only with a full header can it include the payload.
std::size_t FrameReader::missing() const {
    const std::size_t available = buffer_.size() - start_;
    if (available < FRAME_HEADER)
        return FRAME_HEADER - available;
    const std::uint32_t length = read_length(buffer_.data() + start_);
    const std::size_t whole = FRAME_HEADER + std::size_t(length);
    return available >= whole ? 0 : whole - available;
}

json parse_payload(std::string_view payload) {
    if (payload.size() > MAX_PAYLOAD)
        throw BadMessage("a payload above the limit");
    json value;
    try {
        value = json::parse(payload.begin(), payload.end(), check_parse_event);
    } catch (const json::exception &e) {
        throw BadMessage(std::string("not JSON: ") + e.what());
    }
    if (!value.is_object())
        throw BadMessage("a message that is not an object");
    // Only the presence of a text is checked; an unfamiliar name passes here and becomes
    // Kind::unknown in message_kind.
    const auto t = value.find("t");
    if (t == value.end() || !t->is_string())
        throw BadMessage("a message without its kind");
    return value;
}

Kind message_kind(const json &message) {
    if (!message.is_object())
        return Kind::unknown;
    const auto t = message.find("t");
    if (t == message.end() || !t->is_string())
        return Kind::unknown;
    return kind_from_name(t->get_ref<const std::string &>());
}

json make_message(Kind kind) {
    return json{{"t", kind_name(kind)}};
}

json make_message(Kind kind, std::int64_t id) {
    return json{{"t", kind_name(kind)}, {"id", id}};
}

} // namespace dvproto
