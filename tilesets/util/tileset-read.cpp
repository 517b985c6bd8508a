// Reading tile sets: the line-oriented text forms and the compiled table.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "commonlib.h"
#include "tilesequence.h"
#include "tileset.h"
#include "utf8conv.h"

namespace {

// Parses a tile set, as text or as a compiled table, into references and images in the
// process-wide `ts`. The text path checks the bytes, cuts the buffer into lines in place, then
// takes one line at a time: palette entries and sizes are stored, and a reference line is first
// resolved into pending references, then given a value, then appended. The compiled path checks a
// fixed header and appends one reference per 16-byte record. Both take the sizes already in `ts`
// as binding, and both shift relative image numbers by `ts.start_of_reference_image`, which must
// therefore be set before they run. A failed read prints a message and answers false, but what it
// merged before the failure stays in `ts`.
const char *const underline_names[4] = {"regular", "underlined", "same_underline", "base_underline"};

// The fields a reference may take from the tile it is based on, and the value that says so.
struct based_field {
    cchar_field field;
    uint32_t base;
};
const based_field based_fields[] = {
    {CCHAR_CHAR, CCHAR_BASECHAR},
    {CCHAR_FG, CCHAR_FG_BASE},
    {CCHAR_BG, CCHAR_BG_BASE},
    {CCHAR_UNDERLINE, CCHAR_UL_BASE},
};

// The answer is false in every case, so a caller can print and fail in one statement: `return
// line_error(...)`.
__attribute__((format(printf, 2, 3))) bool line_error(int line, const char *fmt, ...) {
    fprintf(stderr, "line %d: ", line);
    va_list args;
    va_start(args, fmt);
    vfprintf(stderr, fmt, args);
    va_end(args);
    return false;
}

bool starts_with(const char *s, const char *prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Testing for the space alone is enough, because split_lines has already turned the tabs into
// spaces.
const char *skip_blanks(const char *s) {
    while (*s == ' ')
        s++;
    return s;
}

// One reference to add from a line: its tile, its mask, and for "sub *" lines the reference it
// was made from.
struct pending_reference {
    // A tile number is either a catalogue number or one given to a name kept under -u.
    int tilenumber;
    unsigned long long substitution;
    long based_on; // -1: the latest reference of the tile with an empty mask
};

enum class value_kind { hex, description, image, transformation, map };

struct line_value {
    value_kind kind = value_kind::map;
    // For images this is an absolute index into ts.images_seen: the hex and map forms have had
    // ts.start_of_reference_image added by the time it is stored here.
    uint32_t number = 0; // hex value, description, or image index
    // One row per output channel, five numbers a row: factors for r, g, b and a, then a constant.
    double transformation[4][5] = {};
    int transformation_rows = 0;
};

// Parses one text and lives for that text only, so palette keys, the map line count and the syntax
// flags start afresh with each one, while references, images and sizes go to `ts` and outlive it.
// The buffer is borrowed and written to; lines_ points into it, so it has to stay alive while the
// reader runs.
class text_reader {
  public:
    text_reader(uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool run();

  private:
    bool check_bytes();
    void split_lines();
    bool read_line();
    bool read_palette_entry(const char *s, int keylen);
    bool read_size(const char *s, long &field);
    bool read_reference_line(char *s);
    bool resolve_names(char *names, std::vector<pending_reference> &out);
    bool resolve_one_name(const std::string &written, bool first, bool &star_seen,
                          std::vector<pending_reference> &out);
    void add_candidate(int tileno, unsigned long long a, bool star, unsigned long long b,
                       std::vector<pending_reference> &out);
    bool read_value(const char *rest, line_value &value);
    bool read_description(const char *s, uint32_t &value);
    bool read_image_block(line_value &value);
    bool read_transformation(line_value &value);
    bool note_syntax(bool map);
    bool add_references(const std::vector<pending_reference> &refs, const line_value &value);
    bool transform_image(size_t base, const line_value &value, uint32_t &index);
    bool lock_palette();

    uint8_t *data_;
    size_t size_;
    std::vector<char *> lines_;
    // Index from 0 of the line being read. The block readers move it forward, and run() goes on
    // from where they leave it.
    size_t current_ = 0;
    // Number from 1 used in messages. It can differ from current_ + 1 once a block has been read,
    // because it is set back to the line that holds the names.
    int line_ = 0;

    // Indexed by key value: the value itself for one-character keys, first * 64 + second for
    // two-character keys.
    std::array<bool, MAX_PALETTE_SIZE> key_defined_{};
    std::array<pixel, MAX_PALETTE_SIZE> key_pixel_{};
    int entries_ = 0;
    int keywidth_ = 0;
    int channels_ = 0; // 0 until the first entry, then 1 or 4
    // Per catalogue tile that ends in "s 0", how often its unnumbered name has been used in this
    // text.
    std::array<int, TILENO_COUNT> numbered_uses_{};
    bool map_syntax_ = false, tileset_syntax_ = false;
    // Map lines read so far, which is also the offset of the next map line's image.
    uint32_t map_line_ = 0;
};

bool text_reader::run() {
    if (!check_bytes())
        return false;
    split_lines();
    for (current_ = 0; current_ < lines_.size(); current_++) {
        line_ = int(current_) + 1;
        if (!read_line())
            return false;
    }
    return lock_palette();
}

// Runs before the buffer is changed. Control bytes other than newline and tab are refused,
// carriage return and NUL among them, so the NULs that split_lines writes are the only ones in the
// buffer.
bool text_reader::check_bytes() {
    int line = 1;
    bool after_quote = false;
    for (size_t i = 0; i < size_; i++) {
        uint8_t c = data_[i];
        bool ok = c == '\n' || c == '\t' || (c >= 0x20 && c <= 0x7E) || (c > 0x7E && after_quote);
        if (!ok)
            return line_error(line, "Error: Invalid byte '\\x%02X' in text file\n", c);
        // A run of high bytes right after a quote is the UTF-8 form of the quoted character.
        after_quote = c == '\'' || (c > 0x7E && after_quote);
        if (c == '\n')
            line++;
    }
    // The final newline is what gives the last line its terminator in split_lines; without it that
    // line would never be pushed and would be lost without a message.
    if (size_ == 0 || data_[size_ - 1] != '\n')
        return line_error(size_ == 0 ? 1 : line, "Error: text file does not end with a newline\n");
    return true;
}

// Overwrites each newline with a NUL, so the lines are C strings inside the caller's buffer and
// nothing is copied. For "a\nb\n" it pushes "a" and "b"; the start left after the last newline
// points one past the end and is never used.
void text_reader::split_lines() {
    char *start = reinterpret_cast<char *>(data_);
    for (size_t i = 0; i < size_; i++) {
        if (data_[i] == '\t')
            data_[i] = ' ';
        if (data_[i] == '\n') {
            data_[i] = 0;
            lines_.push_back(start);
            start = reinterpret_cast<char *>(data_ + i + 1);
        }
    }
}

bool text_reader::read_line() {
    char *s = lines_[current_];
    // A line of blanks is not empty: it is a map line that names nothing.
    if (*s == 0 || *s == '!')
        return true;
    // Counts up to three key characters although a key has at most two: reaching three shows that
    // the line starts with a longer word and cannot be a palette entry.
    int keylen = 0;
    while (keylen < 3 && s[keylen] && palette_key_to_int(s[keylen]) >= 0)
        keylen++;
    if (keylen >= 1 && keylen <= 2 && starts_with(s + keylen, " = ("))
        return read_palette_entry(s, keylen);
    if (starts_with(s, "# name ")) {
        // The length tested is that of the whole line, including the seven characters of "# name
        // ", so the name itself can have up to 73.
        if (std::strlen(s) > MAX_TILESET_NAME)
            return line_error(line_, "Error: tileset specifies overlong name\n");
        ts.tileset_name = s + 7;
        return true;
    }
    if (starts_with(s, "# width "))
        return read_size(s + 8, ts.tileset_width);
    if (starts_with(s, "# height "))
        return read_size(s + 9, ts.tileset_height);
    return read_reference_line(s);
}

// Scans the numbers between the brackets with a small state machine: in_number tells whether a
// comma or bracket has a number to close, so "()" and "(1,,2)" are errors. The entry is stored
// only after the key, the key width and the channel count have been checked against the earlier
// entries.
bool text_reader::read_palette_entry(const char *s, int keylen) {
    int values[4] = {};
    int count = 0;
    bool in_number = false;
    const char *p = s + keylen + 4;
    for (;; p++) {
        char c = *p;
        if (c == 0)
            return line_error(line_, "Error: missing ')' in palette\n");
        if (c == ' ')
            continue;
        if (c >= '0' && c <= '9') {
            if (!in_number) {
                if (count == 4)
                    return line_error(line_, "Error: images are limited to 4 channels\n");
                in_number = true;
                count++;
            }
            values[count - 1] = values[count - 1] * 10 + (c - '0');
            // Checking after each digit keeps the sum small however many digits follow, and makes
            // the later casts to uint8_t exact.
            if (values[count - 1] > 255)
                return line_error(line_, "Error: channel value above 255\n");
            continue;
        }
        if ((c == ',' || c == ')') && in_number) {
            in_number = false;
            if (c == ')')
                break;
            continue;
        }
        return line_error(line_, "Error: unexpected '%c' in palette\n", c);
    }
    if (count == 2)
        return line_error(line_, "Error: palette entries must be 1, 3, or 4 channels wide\n");
    int key =
        keylen == 1 ? palette_key_to_int(s[0]) : palette_key_to_int(s[0]) * 64 + palette_key_to_int(s[1]);
    if (key_defined_[size_t(key)])
        return line_error(line_, "Error: duplicate palette key '%.*s'\n", keylen, s);
    if (keywidth_ && keywidth_ != keylen)
        return line_error(line_, "Error: text file has inconsistent palette keys\n");
    // Three and four channels count as the same form, so one text may mix them; only
    // single-channel entries have to be kept apart from the rest.
    int form = count == 1 ? 1 : 4;
    if (channels_ && channels_ != form)
        return line_error(line_, "Error: image is both paletted and RGBA\n");
    keywidth_ = keylen;
    channels_ = form;
    // A single channel value sits in r with the other bytes zero. It must not go through
    // canonical_pixel, which would take the zero alpha for transparency and replace the value.
    pixel p_value{uint8_t(values[0]), 0, 0, 0};
    if (count == 3) {
        // Three channels mean an opaque colour, except 71, 108, 108, which stands for transparency
        // and gets alpha 0, so that it equals TRANSPARENT_PIXEL.
        p_value = {uint8_t(values[0]), uint8_t(values[1]), uint8_t(values[2]), 255};
        if (p_value.r == 71 && p_value.g == 108 && p_value.b == 108)
            p_value.a = 0;
    } else if (count == 4) {
        p_value =
            canonical_pixel({uint8_t(values[0]), uint8_t(values[1]), uint8_t(values[2]), uint8_t(values[3])});
    }
    key_defined_[size_t(key)] = true;
    key_pixel_[size_t(key)] = p_value;
    entries_++;
    return true;
}

bool text_reader::read_size(const char *s, long &field) {
    long value = 0;
    for (; *s; s++) {
        if (*s == ' ')
            continue;
        // The limit is tested before the multiplication, so value never passes 2147483647. With
        // value 214748364, a next digit 7 is accepted since (2147483647 - 7) / 10 is 214748364,
        // while 8 gives 214748363 and is refused.
        if (*s < '0' || *s > '9' || value > (2147483647L - (*s - '0')) / 10)
            return line_error(line_, "Error: unexpected '%c' in width/height\n", *s);
        value = value * 10 + (*s - '0');
    }
    // A field of -1 has not been set yet. Otherwise the size may have come from an earlier input
    // of the same merge, and the two must agree.
    if (field != -1 && field != value)
        return line_error(line_, "Error: inconsistent width/height (%ld, %ld)\n", field, value);
    field = value;
    return true;
}

// Handles "# tile N (names)" with or without ": value", and bare "names: value" or "names". The
// number N is skipped and plays no part. The names are cut off with a NUL at the first ':' or ')',
// so the value behind them may itself contain those characters.
bool text_reader::read_reference_line(char *s) {
    char *names = s;
    if (starts_with(s, "# tile")) {
        names = std::strchr(s, '(');
        if (!names)
            return line_error(line_, "Error: Syntax error or bad tile name '%s'\n", s);
        names++;
    }
    char *end = names + std::strcspn(names, ":)");
    char terminator = *end;
    *end = 0;
    const char *rest = terminator ? end + 1 : end;
    // After a closing bracket only blanks may follow, or a colon that starts a value; the latter
    // is then treated just like the colon of a bare line.
    if (terminator == ')') {
        rest = skip_blanks(rest);
        if (*rest == ':') {
            terminator = ':';
            rest++;
        } else if (*rest) {
            return line_error(line_, "Error: junk after tile name\n");
        }
    }
    if (terminator == ':' && *rest != ' ')
        return line_error(line_, "Error: junk after tile name\n");

    std::vector<pending_reference> refs;
    if (!resolve_names(names, refs))
        return false;
    // Taking the smaller of the two sizes keeps the unsigned subtraction from wrapping when the
    // set is already at or over the limit. The test comes before the value is read and counts the
    // pending entries before repeats are dropped.
    if (refs.size() > ts.max_references - std::min(ts.tiles_seen.size(), ts.max_references))
        return line_error(line_, "Error: the tile set would hold more than %zu references\n",
                          ts.max_references);
    // Reading a block moves line_ on to the block's last line. Only line_ is put back afterwards;
    // current_ keeps its place, or run() would read the block again as references.
    int reference_line = line_;
    line_value value;
    if (!read_value(terminator == ':' ? rest + 1 : nullptr, value))
        return false;
    // Errors about the based-on tiles belong to the line that names them.
    line_ = reference_line;
    return add_references(refs, value);
}

// Splits the names at semicolons, in place. Empty names are passed over, so a blank line yields no
// references and still succeeds; read_value then runs for it all the same, and it uses up one map
// number.
bool text_reader::resolve_names(char *names, std::vector<pending_reference> &out) {
    // This prefix has to go before the cut at " / ": "cmap / x / y" becomes "x", whereas cutting
    // first would leave just "cmap".
    if (starts_with(names, "cmap / "))
        names += 7;
    if (char *cut = std::strstr(names, " / "))
        *cut = 0;
    bool first = true, star_seen = false;
    for (char *p = names;;) {
        char *semi = std::strchr(p, ';');
        if (semi)
            *semi = 0;
        std::string name = skip_blanks(p);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        for (char c : name) {
            bool allowed = std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == ',' ||
                           c == '\'' || c == '?' || c == '*';
            if (!allowed)
                return line_error(line_, "Error: Syntax error or bad tile name '%s'\n", name.c_str());
        }
        if (!name.empty()) {
            if (!resolve_one_name(name, first, star_seen, out))
                return false;
            first = false;
        }
        if (!semi)
            return true;
        p = semi + 1;
    }
}

// Turns one written name into pending references. Leading substitution words go into mask a; after
// "sub * " further ones go into mask b, which existing references must have. A name that matches
// no tile is reported and dropped, or kept as a new tile number under -u; neither is an error, so
// the line's value is still read and the image numbering stays in step.
bool text_reader::resolve_one_name(const std::string &written, bool first, bool &star_seen,
                                   std::vector<pending_reference> &out) {
    if (star_seen)
        return line_error(line_, "Error: Extra tile name '%s' seen after a 'sub *' tile\n", written.c_str());
    const char *p = written.c_str();
    unsigned long long a = substitution_from_name(&p);
    unsigned long long b = 0;
    bool star = starts_with(p, "sub * ");
    if (star) {
        if (!first)
            return line_error(line_, "Error: 'sub *' tile '%s' is not alone on its line\n", written.c_str());
        star_seen = true;
        p += 6;
        b = substitution_from_name(&p);
    }
    std::string name = p;
    // A tile qualifies only if every bit asked for, in either mask, is among its sensible
    // substitutions. A known name with an unsuitable mask is thus treated like an unknown name.
    unsigned long long wanted = a | b;
    auto sensible = [wanted](int t) { return (wanted & ~sensible_substitutions(t)) == 0; };
    bool recognised = false;
    if (name.find_first_of("?*") != std::string::npos) {
        for (int t = 0; t < TILENO_COUNT; t++)
            if (pmatch(name.c_str(), tile_name_wrapper(t)) && sensible(t)) {
                add_candidate(t, a, star, b, out);
                recognised = true;
            }
    } else {
        int t = lookup_tile_name(name);
        if (t < 0) {
            // The objects that share one appearance are listed by repeating it.
            int numbered = lookup_tile_name(name + "s 0");
            if (numbered >= 0) {
                // For a name "x" that is not in the catalogue while "xs 0" is, the first use gives
                // "xs 0", the second "xs 1", and so on. A use beyond the last number finds nothing
                // and ends as an unknown name.
                int use = numbered_uses_[size_t(numbered)]++;
                t = lookup_tile_name(name + "s " + std::to_string(use));
            }
        }
        if (t >= 0 && sensible(t)) {
            add_candidate(t, a, star, b, out);
            recognised = true;
        }
    }
    if (recognised)
        return true;
    if (!ts.copy_unknown_tile_names) {
        printf("Note: deleting unknown reference '%s'\n", written.c_str());
        return true;
    }
    // emplace leaves an existing entry alone, so a repeated name gets its first number back. The
    // index offered is the vector's size before the push, which keeps the map and the vector in
    // step.
    auto [found, added] = ts.unknown_name_index.emplace(name, int(ts.unknown_tile_names.size()));
    if (added)
        ts.unknown_tile_names.push_back(name);
    add_candidate(TILENO_COUNT + 1 + found->second, a, star, b, out);
    return true;
}

// An ordinary name gives one entry. A "sub *" name gives one per existing reference of the tile
// that has all the bits of b, with the bits of a added: with a = 1 and b = 2, masks 2 and 6 give 3
// and 7, and mask 4 is passed over. Combinations of mutually exclusive substitutions are left out.
// Finding nothing to extend is not an error.
void text_reader::add_candidate(int tileno, unsigned long long a, bool star, unsigned long long b,
                                std::vector<pending_reference> &out) {
    if (!star) {
        out.push_back({tileno, a, -1});
        return;
    }
    auto found = ts.references_by_tile.find(tileno);
    if (found == ts.references_by_tile.end())
        return;
    // The entries are only collected here and appended later by add_references, so the list being
    // walked does not grow under the loop.
    for (size_t index : found->second) {
        const tile &t = ts.tiles_seen[index];
        // A deleted reference has tile number -1 but may still be listed under its old number.
        if (t.tilenumber != tileno || (t.substitution & b) != b)
            continue;
        unsigned long long mask = t.substitution | a;
        if (!mutually_exclusive_substitutions(mask))
            out.push_back({tileno, mask, long(index)});
    }
}

// The two styles number images differently, by position or explicitly, so one text must keep to
// one of them. The flags belong to the reader, so separate texts may differ.
bool text_reader::note_syntax(bool map) {
    if (map ? tileset_syntax_ : map_syntax_)
        return line_error(line_, "Error: cannot mix map and tileset syntax\n");
    (map ? map_syntax_ : tileset_syntax_) = true;
    return true;
}

// Decides the value from what follows the names: a hex image number, a text description, or, when
// `rest` is null, a block on the next line. With none of these it is a map line, which takes the
// next image in order.
bool text_reader::read_value(const char *rest, line_value &value) {
    if (rest && starts_with(rest, "0x")) {
        value.kind = value_kind::hex;
        const char *p = rest + 2;
        uint64_t number = 0;
        int digits = 0;
        for (; std::isxdigit(static_cast<unsigned char>(*p)); p++, digits++) {
            number = number * 16 + uint64_t(std::isdigit(static_cast<unsigned char>(*p))
                                                ? *p - '0'
                                                : std::tolower(static_cast<unsigned char>(*p)) - 'a' + 10);
            if (number > 0xFFFFFFFFu)
                return line_error(line_, "Error: bad hex number\n");
        }
        if (digits == 0 || *skip_blanks(p))
            return line_error(line_, "Error: bad hex number\n");
        // The number written counts from the first image of the picture it refers to: 0x1F with a
        // start of 100 means image 131.
        value.number = uint32_t(number) + uint32_t(ts.start_of_reference_image);
        return note_syntax(false);
    }
    if (rest) {
        value.kind = value_kind::description;
        if (ts.tileset_width > 0 || ts.tileset_height > 0)
            return line_error(line_, "Error: Image-based tilesets cannot have text data\n");
        // Size 0 by 0 marks the whole set as text-based, which makes later image blocks and
        // transformations fail.
        ts.tileset_width = 0;
        ts.tileset_height = 0;
        return note_syntax(false) && read_description(rest, value.number);
    }
    // Only looks ahead. The line is consumed by the block reader, or stays for run() when it opens
    // no block.
    const char *next = current_ + 1 < lines_.size() ? skip_blanks(lines_[current_ + 1]) : "";
    if (*next == '{') {
        value.kind = value_kind::image;
        return note_syntax(false) && read_image_block(value);
    }
    if (*next == '(') {
        value.kind = value_kind::transformation;
        return note_syntax(false) && read_transformation(value);
    }
    value.kind = value_kind::map;
    value.number = uint32_t(ts.start_of_reference_image) + map_line_++;
    return note_syntax(true);
}

// A character in single quotes; a lone quote is the space that splitting "' '" leaves.
bool read_quoted_character(const char *word, size_t len, int line, uint32_t &ch) {
    // The word "' '" arrives as two lone quotes, and each of them sets the same space, so the
    // result is right whichever comes last.
    if (len == 1) {
        ch = ' ';
        return true;
    }
    // Drops the opening quote and then requires the closing one. "'a'" leaves "a'", while "''"
    // leaves a single quote and is refused for having no character.
    std::string inner(word + 1, len - 1);
    if (inner.size() < 2 || inner.back() != '\'')
        return line_error(line, "Error: Unknown text description '%.*s'\n", int(len), word);
    inner.pop_back();
    const char *p = inner.c_str();
    unsigned long c = decode_one_utf8_character(&p);
    // Besides invalid encodings and surrogates this refuses code 0, which in the character field
    // means invisible.
    if (c == UTF8_INVALID || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0)
        return line_error(line, "Error: bad Unicode character\n");
    if (*p)
        return line_error(line, "Error: multiple characters given for one text cell\n");
    ch = uint32_t(c);
    return true;
}

// Starts from an invisible cell and lets each word set one field, so the words can come in any
// order, and a later word for the same field replaces the earlier one.
bool text_reader::read_description(const char *s, uint32_t &value) {
    value = CCHAR_INVISIBLE;
    auto set_field = [&value](cchar_field field, uint32_t field_value) {
        value = field.set(value, field_value);
    };
    while (*(s = skip_blanks(s))) {
        size_t len = std::strcspn(s, " ");
        std::string word(s, len);
        if (word[0] == '\'') {
            uint32_t ch = 0;
            if (!read_quoted_character(s, len, line_, ch))
                return false;
            set_field(CCHAR_CHAR, ch);
        } else if (word == "invisible") {
            set_field(CCHAR_CHAR, 0);
        } else if (word == "basechar") {
            set_field(CCHAR_CHAR, CCHAR_BASECHAR);
        } else if (word == "samebg") {
            set_field(CCHAR_BG, CCHAR_BG_KEEP);
        } else if (word == "basebg") {
            set_field(CCHAR_BG, CCHAR_BG_BASE);
        } else {
            bool known = false;
            for (uint32_t i = 0; i < 4 && !known; i++)
                if (word == underline_names[i]) {
                    set_field(CCHAR_UNDERLINE, i);
                    known = true;
                }
            // Backgrounds are limited to the first 8 colours, foregrounds can use all 19 names; in
            // both, the position in the name table is the field's value.
            for (uint32_t i = 0; i < 8 && !known; i++)
                if (word.size() > 2 && word.compare(0, 2, "bg") == 0 &&
                    word.substr(2) == cchar_color_names[i]) {
                    set_field(CCHAR_BG, i);
                    known = true;
                }
            for (uint32_t i = 0; i < 19 && !known; i++)
                if (word == cchar_color_names[i]) {
                    set_field(CCHAR_FG, i);
                    known = true;
                }
            if (!known)
                return line_error(line_, "Error: Unknown text description '%s'\n", word.c_str());
        }
        s += len;
    }
    return true;
}

// Reads rows of palette keys up to the closing brace and stores the picture as a new image. The
// rows do not pass through read_line, so an empty row is an error here, not a skipped line. The
// image is stored even if the line named no known tile, which keeps later images at their expected
// positions.
bool text_reader::read_image_block(line_value &value) {
    int open_line = line_ + 1;
    if (ts.tileset_width == 0 && ts.tileset_height == 0)
        return line_error(open_line, "Error: Text-based tilesets cannot have image data\n");
    if (entries_ == 0)
        return line_error(open_line, "Error: Textual images need a palette\n");
    current_++;
    line_ = open_line;
    if (*skip_blanks(skip_blanks(lines_[current_]) + 1))
        return line_error(line_, "Error: Junk after opening brace\n");
    // In channel mode a pixel is spelled with four keys, one for each channel. Two-character keys
    // then take 8 characters a pixel, against 2 in colour mode.
    int keys_per_pixel = channels_ == 1 ? 4 : 1;
    size_t chars_per_pixel = size_t(keywidth_ * keys_per_pixel);
    tile_image image;
    long width = -1, height = 0;
    for (;;) {
        current_++;
        line_ = int(current_) + 1;
        if (current_ >= lines_.size())
            return line_error(open_line, "Error: unmatched '{'\n");
        const char *row = skip_blanks(lines_[current_]);
        if (*row == '}')
            break;
        std::string keys;
        for (const char *p = row; *p; p++) {
            if (*p == ' ')
                continue;
            if (palette_key_to_int(*p) < 0)
                return line_error(line_, "Error: Invalid '%c' in image\n", *p);
            keys += *p;
        }
        if (keys.empty())
            return line_error(line_, "Error: Image has zero width\n");
        if (keys.size() % chars_per_pixel != 0 ||
            (width >= 0 && long(keys.size() / chars_per_pixel) != width))
            return line_error(line_, "Error: Image width is not consistent\n");
        width = long(keys.size() / chars_per_pixel);
        for (size_t k = 0; k < keys.size(); k += chars_per_pixel) {
            uint8_t channels[4];
            pixel colour{};
            for (int j = 0; j < keys_per_pixel; j++) {
                const char *key = keys.c_str() + k + size_t(j * keywidth_);
                int index = keywidth_ == 1 ? palette_key_to_int(key[0])
                                           : palette_key_to_int(key[0]) * 64 + palette_key_to_int(key[1]);
                if (!key_defined_[size_t(index)])
                    return line_error(line_, "Error: Undefined palette key\n");
                // In colour mode the palette entry is the pixel itself. In channel mode it serves
                // only for its r byte, and the four collected bytes form the pixel after the loop.
                colour = key_pixel_[size_t(index)];
                channels[j] = colour.r;
            }
            if (keys_per_pixel == 4)
                colour = canonical_pixel({channels[0], channels[1], channels[2], channels[3]});
            image.push_back(colour);
        }
        height++;
    }
    if (height == 0)
        return line_error(line_, "Error: Image has zero width\n");
    // A size of -1 accepts whatever the first image has and is fixed by it below; from then on
    // each image must match.
    if (ts.tileset_width >= 0 && ts.tileset_width != width)
        return line_error(line_, "Error: Image width is not consistent\n");
    if (ts.tileset_height >= 0 && ts.tileset_height != height)
        return line_error(line_, "Error: Image height is not consistent\n");
    ts.tileset_width = width;
    ts.tileset_height = height;
    value.number = uint32_t(ts.images_seen.size());
    ts.images_seen.push_back(std::move(image));
    return true;
}

// Needs the tile dimensions beforehand, since transform_image compares the source image with a
// full tile. Accepts three or four rows of exactly five numbers separated by commas.
bool text_reader::read_transformation(line_value &value) {
    int open_line = line_ + 1;
    if (ts.tileset_width == 0 && ts.tileset_height == 0)
        return line_error(open_line, "Error: Text-based tilesets cannot use image transformations\n");
    if (ts.tileset_width < 0 || ts.tileset_height < 0)
        return line_error(open_line, "Error: Image transformation seen without known tile dimensions");
    current_++;
    for (;;) {
        current_++;
        line_ = int(current_) + 1;
        if (current_ >= lines_.size())
            return line_error(open_line, "Error: unmatched '('\n");
        const char *row = skip_blanks(lines_[current_]);
        if (*row == ')')
            break;
        if (value.transformation_rows == 4)
            return line_error(line_, "Error: image transformation has more than 4 channels\n");
        double *t = value.transformation[value.transformation_rows++];
        const char *p = row;
        for (int i = 0; i < 5; i++) {
            char *number_end = nullptr;
            t[i] = std::strtod(p, &number_end);
            // strtod also accepts "inf" and "nan", which could not be turned into a channel value.
            if (number_end == p || !std::isfinite(t[i]))
                return line_error(line_, "Error: could not parse image transformation\n");
            p = skip_blanks(number_end);
            if (i < 4 && *p++ != ',')
                return line_error(line_, "Error: could not parse image transformation\n");
        }
        if (*p)
            return line_error(line_, "Error: could not parse image transformation\n");
    }
    if (value.transformation_rows < 3)
        return line_error(line_, "Error: image transformation has fewer than 3 channels\n");
    return true;
}

// Treats each field on its own: those that hold their "base" value are copied from `base`, the
// rest stay as written. So "basechar" with a colour takes the character from the base and keeps
// the new colour.
uint32_t resolve_based_on(uint32_t value, uint32_t base) {
    for (const based_field &b : based_fields)
        if (b.field.get(value) == b.base)
            value = b.field.set(value, b.field.get(base));
    return value;
}

bool needs_base(uint32_t value) {
    return std::any_of(std::begin(based_fields), std::end(based_fields),
                       [value](const based_field &b) { return b.field.get(value) == b.base; });
}

// Makes a new image out of the one used by reference `base`. A source index out of range, or an
// image that does not have a full tile's pixels, counts as no based-on tile.
bool text_reader::transform_image(size_t base, const line_value &value, uint32_t &index) {
    uint32_t source = ts.tiles_seen[base].image_index;
    if (source >= ts.images_seen.size() || ts.images_seen[source].size() != tileset_image_pixels())
        return line_error(line_, "Error: image transformation with no based-on tile\n");
    // Works on a copy, because other references may still use the source image.
    tile_image image = ts.images_seen[source];
    for (pixel &p : image)
        p = image_transformation(&value.transformation[0][0], value.transformation_rows, p);
    index = uint32_t(ts.images_seen.size());
    ts.images_seen.push_back(std::move(image));
    return true;
}

// A "sub *" entry carries its own base; otherwise the base is looked up at the time of the call.
// The answer is a position in ts.tiles_seen, or -1 when there is none.
long based_on(const pending_reference &ref) {
    if (ref.based_on >= 0)
        return ref.based_on;
    auto found = ts.base_reference.find(ref.tilenumber);
    return found == ts.base_reference.end() ? -1 : long(found->second);
}

struct reference_identity {
    int tilenumber;
    unsigned long long substitution;
    // Two entries with the same tile and mask but different source images would give different
    // values, so both have to be kept.
    int64_t source; // what the value is made from, -1 when it does not depend on its base
    bool operator==(const reference_identity &) const = default;
};
struct identity_hash {
    size_t operator()(const reference_identity &r) const {
        return std::hash<unsigned long long>()(r.substitution * 1315423911u + unsigned(r.tilenumber)) ^
               std::hash<int64_t>()(r.source);
    }
};

// An entry that adds the very reference a later entry of the same line adds again stands for
// nothing: the later one overrides it. Only the last of each is kept, so a "sub *" line that
// meets the copies earlier lines made adds one reference, not one per copy, and repeating it
// grows the set linearly instead of doubling it.
std::vector<pending_reference> last_of_each(const std::vector<pending_reference> &refs, bool uses_base) {
    std::unordered_set<reference_identity, identity_hash> seen;
    std::vector<pending_reference> kept;
    // Going backwards, the first entry of an identity to enter the set is the last one on the
    // line. For A, B, A this keeps the final A and then B, and the reversal below restores the
    // reading order: B, A.
    for (size_t i = refs.size(); i-- > 0;) {
        long base = uses_base ? based_on(refs[i]) : -1;
        int64_t source = base < 0 ? -1 : int64_t(ts.tiles_seen[size_t(base)].image_index);
        if (seen.insert({refs[i].tilenumber, refs[i].substitution, source}).second)
            kept.push_back(refs[i]);
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

// Gives each remaining entry its value and appends it. Hex numbers, image blocks, map lines and
// descriptions without a "base" field store one value for the whole line; the others are worked
// out per entry from the based-on reference.
bool text_reader::add_references(const std::vector<pending_reference> &all, const line_value &value) {
    bool uses_base = value.kind == value_kind::transformation ||
                     (value.kind == value_kind::description && needs_base(value.number));
    std::vector<pending_reference> refs = last_of_each(all, uses_base);
    long last_source = -1;
    uint32_t last_image = 0;
    for (const pending_reference &ref : refs) {
        long base = based_on(ref);
        uint32_t stored = value.number;
        if (value.kind == value_kind::transformation) {
            if (base < 0)
                return line_error(line_, "Error: image transformation with no based-on tile\n");
            long source = long(ts.tiles_seen[size_t(base)].image_index);
            // Neighbouring entries with the same source share one transformed image. Sources 5, 5,
            // 7, 5 make three new images, because only the latest source is remembered.
            if (source != last_source && !transform_image(size_t(base), value, last_image))
                return false;
            last_source = source;
            stored = last_image;
        } else if (value.kind == value_kind::description && needs_base(stored)) {
            if (base < 0)
                return line_error(line_, "Error: 'base...' with no based-on tile\n");
            stored = resolve_based_on(stored, ts.tiles_seen[size_t(base)].image_index);
        }
        append_tile({ref.tilenumber, ref.substitution, stored});
    }
    return true;
}

// The request to lock is used up by the first text read to its end, whether or not the lock
// succeeds. Colours are placed in key order without gaps, so keys 0, 2 and 5 get palette positions
// 0, 1 and 2.
bool text_reader::lock_palette() {
    if (!ts.palette_locking)
        return true;
    ts.palette_locking = false;
    if (ts.palette_locked) {
        fprintf(stderr, "Error: attempt to lock the palette twice\n");
        return false;
    }
    ts.palette_locked = true;
    ts.palette.clear();
    for (size_t key = 0; key < key_defined_.size(); key++)
        if (key_defined_[key])
            ts.palette.push_back(key_pixel_[key]);
    ts.palettechannels = channels_ == 1 ? 1 : 4;
    return true;
}

// Assembles up to four bytes, least significant first, whatever the machine's own byte order: 34
// 12 in hex gives 0x1234.
uint32_t read_le(const uint8_t *p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; i--)
        value = value << 8 | p[i];
    return value;
}

} // namespace

// Rounds before clamping, with halves away from zero: 99.5 gives 100, -3 gives 0 and 300 gives
// 255. The range matters because converting a double outside it to uint8_t is undefined.
double clamp_channel(double value) {
    return std::clamp(std::round(value), 0.0, 255.0);
}

// Each output channel is a weighted sum of the original four plus a constant, so the order of the
// rows' evaluation does not matter. The row 0.5, 0, 0, 0, 10 turns a red of 100 into 60. With
// three rows alpha keeps its old value, and a result with alpha 0 becomes the one transparent
// colour.
pixel image_transformation(const double *t, int rows, pixel p) {
    double in[5] = {double(p.r), double(p.g), double(p.b), double(p.a), 1.0};
    uint8_t out[4] = {p.r, p.g, p.b, p.a};
    for (int channel = 0; channel < rows && channel < 4; channel++) {
        double sum = 0;
        for (int i = 0; i < 5; i++)
            sum += t[channel * 5 + i] * in[i];
        out[channel] = uint8_t(clamp_channel(sum));
    }
    return canonical_pixel({out[0], out[1], out[2], out[3]});
}

// Writes into `data` while splitting it, so a caller that needs the text unchanged has to pass a
// copy.
bool load_text_tileset(uint8_t *data, size_t size) {
    text_reader reader(data, size);
    return reader.run();
}

// The header takes 96 bytes: 12 of magic, 80 of name, then width and height in two bytes each at
// 92 and 94. The length is checked first, so that the header can be read without further tests.
bool load_binary_tileset(const uint8_t *data, size_t size) {
    if (size < 96) {
        fprintf(stderr, "Binary tileset too short");
        return false;
    }
    if (std::memcmp(data, BINARY_MAGIC, sizeof BINARY_MAGIC) != 0) {
        fprintf(stderr, "Bad binary tileset header");
        return false;
    }
    // A name that fills its 80 bytes has no terminator, hence the bounded length.
    ts.tileset_name.assign(reinterpret_cast<const char *>(data + 12),
                           strnlen(reinterpret_cast<const char *>(data + 12), 80));
    long width = long(read_le(data + 92, 2)), height = long(read_le(data + 94, 2));
    if (ts.tileset_width != -1 && ts.tileset_width != width) {
        fprintf(stderr, "Error: inconsistent width (%ld, %ld)\n", ts.tileset_width, width);
        return false;
    }
    if (ts.tileset_height != -1 && ts.tileset_height != height) {
        fprintf(stderr, "Error: inconsistent height (%ld, %ld)\n", ts.tileset_height, height);
        return false;
    }
    ts.tileset_width = width;
    ts.tileset_height = height;
    size_t offset = 96;
    // A record is the tile number in 4 bytes, the substitution mask in 8 with its low half first,
    // and the image index in 4. The condition stops before an incomplete record: with 120 bytes
    // one record is read at 96, and the 8 bytes left at 112 are reported below.
    for (; offset + 16 <= size; offset += 16) {
        const uint8_t *record = data + offset;
        uint64_t mask = uint64_t(read_le(record + 4, 4)) | uint64_t(read_le(record + 8, 4)) << 32;
        append_tile({int32_t(read_le(record, 4)), mask,
                     read_le(record + 12, 4) + uint32_t(ts.start_of_reference_image)});
    }
    if (offset != size) {
        fprintf(stderr, "Error: binary tileset ends with a partial record of %zu bytes\n", size - offset);
        return false;
    }
    return true;
}
