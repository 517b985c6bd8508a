// Making a new game as a client does, for the engine's tests and its benchmark: the engine's
// option list with a few values set, handed to dv_create_game.
#pragma once

#include "common_options.h"
#include "durnvale.h"

#include <initializer_list>

namespace enginetest {

struct OptionValue {
    const char *name;
    dv_optvalue value;
};

inline dv_optvalue text(const char *s) {
    return dv_optvalue{.s = const_cast<char *>(s)};
}
inline dv_optvalue flag(bool b) {
    return dv_optvalue{.b = b};
}
inline dv_optvalue choice(int e) {
    return dv_optvalue{.e = e};
}

// A dv_create_game answer for a new game in the empty open file fd; the engine must be set up.
inline int create_game(int fd, std::initializer_list<OptionValue> values) {
    dv_option_desc *opts = dv_get_options();
    for (const OptionValue &v : values)
        if (dv_option_desc *o = dvlib_find_option(opts, v.name))
            dvlib_copy_option_value(o, v.value);
    int result = dv_create_game(fd, opts);
    dvlib_free_optlist(opts);
    return result;
}

} // namespace enginetest
