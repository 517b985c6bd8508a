// Base64 of the standard alphabet with "=" padding and no line breaks, as the server list stores
// account names (and once stored passwords).
#pragma once

#include <string>
#include <string_view>

std::string base64_encode(std::string_view in);
// False, with out unchanged, for text that is not base64 of that form: a character outside the
// alphabet, a length that is not a multiple of 4, padding anywhere but at the end.
bool base64_decode(std::string_view in, std::string &out);
