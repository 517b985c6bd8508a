// A field of a client's message that must be there, of whatever type its decoder checks.
#pragma once

#include "frame.h"
#include "protocol.h"

#include <string>

namespace server {

// The field, or BadMessage naming it: a missing field is the client's fault, never the server's.
inline const dvproto::json &required_field(const dvproto::json &message, const char *key) {
    if (!message.is_object() || !message.contains(key))
        throw dvproto::BadMessage(std::string("field \"") + key + "\": missing");
    return message[key];
}

} // namespace server
