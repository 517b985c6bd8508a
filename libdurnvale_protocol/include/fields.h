// Checked reading of message fields: each throws BadMessage naming the field when it is missing,
// of the wrong type or out of its range.
#pragma once

#include <cstdint>
#include <string>

#include "frame.h"

namespace dvproto {

std::int64_t get_int(const json &object, const char *key, std::int64_t min, std::int64_t max);
int get_int32(const json &object, const char *key); // any int
bool get_bool(const json &object, const char *key);
std::string get_text(const json &object, const char *key, std::size_t max_bytes);
// A text that is also written into a record field of `capacity` bytes (terminator included).
void get_text_into(const json &object, const char *key, char *dest, std::size_t capacity);
char get_char(const json &object, const char *key); // 0-255
const json &get_array(const json &object, const char *key, std::size_t max_size);
const json &get_object(const json &object, const char *key);
const json &get_field(const json &object, const char *key); // present, of any type (null too)
bool has_field(const json &object, const char *key);        // present and not null
std::int64_t get_id(const json &message);                   // "id": a positive integer

} // namespace dvproto
