/*
 * Reads typed values out of parsed JSON messages and throws BadMessage, naming the key, when a
 * value is missing, of the wrong type or outside its bounds. Getters share one lookup that fails
 * on a missing key, then check the type and any limit before handing the value on. The narrower
 * integer getters pass their bounds to get_int, so range checks sit in one place. has_field
 * answers false instead of throwing, which lets a caller test for an optional key first.
 */
#include "fields.h"

#include <cstring>
#include <limits>

namespace dvproto {

namespace {

[[noreturn]] void bad_field(const char *key, const char *what) {
    throw BadMessage(std::string("field \"") + key + "\": " + what);
}

const json &field(const json &object, const char *key) {
    if (!object.is_object())
        throw BadMessage(std::string("field \"") + key + "\" looked up outside an object");
    const auto it = object.find(key);
    if (it == object.end())
        bad_field(key, "missing");
    return *it;
}

} // namespace

std::int64_t get_int(const json &object, const char *key, std::int64_t min, std::int64_t max) {
    const json &value = field(object, key);
    // The parser stores non-negative integers as unsigned. The first test must precede the casts:
    // 9223372036854775808 would otherwise turn negative and could pass a range that allows
    // negatives.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
            static_cast<std::int64_t>(u) > max || static_cast<std::int64_t>(u) < min)
            bad_field(key, "out of range");
        return static_cast<std::int64_t>(u);
    }
    // Floating-point numbers end here too, so 1.0 is refused although its value is whole.
    if (!value.is_number_integer())
        bad_field(key, "not an integer");
    const auto i = value.get<std::int64_t>();
    if (i < min || i > max)
        bad_field(key, "out of range");
    return i;
}

int get_int32(const json &object, const char *key) {
    return static_cast<int>(
        get_int(object, key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool get_bool(const json &object, const char *key) {
    const json &value = field(object, key);
    if (!value.is_boolean())
        bad_field(key, "not true or false");
    return value.get<bool>();
}

std::string get_text(const json &object, const char *key, std::size_t max_bytes) {
    const json &value = field(object, key);
    if (!value.is_string())
        bad_field(key, "not a text");
    const auto &text = value.get_ref<const std::string &>();
    if (text.size() > max_bytes)
        bad_field(key, "too long");
    if (text.find('\0') != std::string::npos)
        bad_field(key, "holds a zero byte");
    return text;
}

// The capacity counts the closing zero, so 16 takes at most 15 bytes of text. As get_text refuses
// embedded zeros, dest read as a C string gives the whole text.
void get_text_into(const json &object, const char *key, char *dest, std::size_t capacity) {
    const std::string text = get_text(object, key, capacity - 1);
    std::memcpy(dest, text.c_str(), text.size() + 1);
}

char get_char(const json &object, const char *key) {
    return static_cast<char>(static_cast<unsigned char>(get_int(object, key, 0, 255)));
}

// The result refers into the given object and is valid only while that object lives unchanged.
const json &get_array(const json &object, const char *key, std::size_t max_size) {
    const json &value = field(object, key);
    if (!value.is_array())
        bad_field(key, "not a list");
    if (value.size() > max_size)
        bad_field(key, "too many entries");
    return value;
}

const json &get_object(const json &object, const char *key) {
    const json &value = field(object, key);
    if (!value.is_object())
        bad_field(key, "not an object");
    return value;
}

const json &get_field(const json &object, const char *key) {
    return field(object, key);
}

bool has_field(const json &object, const char *key) {
    if (!object.is_object())
        return false;
    const auto it = object.find(key);
    // Null counts as absent here, whereas field() returns it and the typed getters then refuse its
    // type.
    return it != object.end() && !it->is_null();
}

std::int64_t get_id(const json &message) {
    return get_int(message, "id", 1, std::numeric_limits<std::int64_t>::max());
}

} // namespace dvproto
