// Terminal bytes to key codes: characters, the escape sequences of xterm-like, VT220, rxvt and
// console terminals (with xterm's modifier parameters), application keypad, and mouse reports.
#include "internal.h"

#include <algorithm>

namespace termweave::detail {

namespace {

constexpr unsigned char ESC = 0x1b;

Decoded make_key(int code, std::size_t length) {
    Decoded d;
    d.kind = Decoded::key;
    d.code = code;
    d.length = length;
    return d;
}

Decoded make(Decoded::Kind kind, std::size_t length) {
    Decoded d;
    d.kind = kind;
    d.length = length;
    return d;
}

// What follows an ESC, with Alt held. Alt with a character above U+00FF has no key code.
Decoded with_alt(Decoded inner) {
    if (inner.kind == Decoded::need_more)
        return inner;
    inner.length += 1;
    if (inner.kind == Decoded::key)
        inner.code |= KEY_ALT_MOD;
    else if (inner.kind == Decoded::character)
        inner.kind = Decoded::skip;
    return inner;
}

bool is_code_point(int c) {
    return c >= 0 && c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff);
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
int modifier_bits(int parameter) {
    if (parameter < 2)
        return 0;
    int m = parameter - 1;
    int bits = 0;
    if (m & 1)
        bits |= KEY_SHIFT;
    if (m & (2 | 8))
        bits |= KEY_ALT_MOD;
    if (m & 4)
        bits |= KEY_CTRL;
    return bits;
}

// CSI n ~ : the code is 0x100 + n for the numbers that name a key.
int tilde_key(int n) {
    switch (n) {
    case 7:
        return KEY_HOME;
    case 8:
        return KEY_END;
    default:
        break;
    }
    static constexpr int named[] = {1,  2,  3,  4,  5,  6,  11, 12, 13, 14, 15, 17, 18,
                                    19, 20, 21, 23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    return std::find(std::begin(named), std::end(named), n) != std::end(named) ? 0x100 + n : 0;
}

// The final byte of CSI f or SS3 f.
int final_key(unsigned char f, bool ss3) {
    switch (f) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'Z':
        return 0x300 + f;
    case 'E':
    case 'G':
        return KEY_B2;
    case 'H':
        return KEY_HOME;
    case 'F':
        return KEY_END;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return KEY_F(1 + (f - 'P'));
    default:
        break;
    }
    if (!ss3)
        return 0;
    // Application keypad: Enter, =, the operators and the digits.
    if (f == 'M' || f == 'X' || (f >= 'j' && f <= 'y'))
        return 0x300 + f;
    // rxvt's Ctrl with the arrows.
    if (f >= 'a' && f <= 'd')
        return KEY_CTRL | (0x300 + f - 'a' + 'A');
    return 0;
}

// An ordinary key reported with its modifiers (CSI 27 ; m ; c ~ or CSI c ; m u): the code the
// plain bytes would have given, with Ctrl folded into the character where it has a control form;
// -1 for a character that is no key.
int modified_character(int c, int parameter) {
    int mods = modifier_bits(parameter);
    // The bytes that are special keys; Alt-Escape as the bytes ESC ESC give it.
    if (c == 0x7f)
        return KEY_BACKSPACE | mods;
    if (c == 0x1b)
        return (mods & KEY_ALT_MOD) ? KEY_ALT(0x1b) : KEY_ESCAPE | mods;
    if (c == '\t' && (mods & KEY_SHIFT))
        return KEY_BTAB | (mods & ~KEY_SHIFT);
    if (c < 0 || c > 0xff)
        return -1;
    if ((mods & KEY_SHIFT) && c >= 'a' && c <= 'z')
        c -= 'a' - 'A';
    if ((mods & KEY_CTRL) && ((c >= '@' && c <= '_') || (c >= 'a' && c <= 'z') || c == ' '))
        c = c == ' ' ? 0 : c & 0x1f;
    return (mods & KEY_ALT_MOD) ? KEY_ALT(c) : c;
}

// A key reported with its modifiers. Above U+00FF only an unmodified character is one: the report
// names the unshifted key, and the other modifiers have no key codes for it.
Decoded modified_key(int c, int parameter, std::size_t length) {
    if (c > 0xff && is_code_point(c) && modifier_bits(parameter) == 0) {
        Decoded d = make(Decoded::character, length);
        d.code = c;
        return d;
    }
    int key = modified_character(c, parameter);
    return key >= 0 ? make_key(key, length) : make(Decoded::skip, length);
}

std::vector<int> parse_parameters(std::span<const unsigned char> p) {
    std::vector<int> out(1, 0);
    for (unsigned char c : p) {
        if (c == ';' || c == ':')
            out.push_back(0);
        else if (c >= '0' && c <= '9')
            out.back() = std::min(out.back() * 10 + (c - '0'), 100000);
    }
    return out;
}

int utf8_length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 0;
}

} // namespace

void KeyDecoder::add_sequence(const std::string &bytes, int code) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != ESC)
        return; // single bytes keep their own meaning
    extra_.emplace_back(bytes, code);
}

Decoded KeyDecoder::decode(std::span<const unsigned char> in, bool at_end) const {
    if (in.empty())
        return make(Decoded::need_more, 0);
    if (in[0] == ESC)
        return decode_escape(in, at_end);
    return decode_character(in, at_end);
}

Decoded KeyDecoder::decode_character(std::span<const unsigned char> in, bool at_end) const {
    unsigned char c = in[0];
    if (c == 0x7f)
        return make_key(KEY_BACKSPACE, 1);
    if (c < 0x80 || !utf8_)
        return make_key(c, 1);
    int n = utf8_length(c);
    if (n == 0)
        return make(Decoded::skip, 1);
    if (in.size() < static_cast<std::size_t>(n)) {
        for (std::size_t i = 1; i < in.size(); i++)
            if ((in[i] & 0xc0) != 0x80)
                return make(Decoded::skip, 1);
        return at_end ? make(Decoded::skip, 1) : make(Decoded::need_more, 0);
    }
    int code = c & (0x7f >> n);
    for (int i = 1; i < n; i++) {
        if ((in[i] & 0xc0) != 0x80)
            return make(Decoded::skip, 1);
        code = (code << 6) | (in[i] & 0x3f);
    }
    // Overlong forms and surrogates are no characters.
    static constexpr int lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < lowest[n] || !is_code_point(code))
        return make(Decoded::skip, n);
    if (code <= 0xff)
        return make_key(code, n);
    Decoded d = make(Decoded::character, static_cast<std::size_t>(n));
    d.code = code;
    return d;
}

Decoded KeyDecoder::decode_escape(std::span<const unsigned char> in, bool at_end) const {
    if (in.size() == 1)
        return at_end ? make_key(KEY_ESCAPE, 1) : make(Decoded::need_more, 0);
    if (in.size() == 2 && at_end && (in[1] == '[' || in[1] == 'O'))
        return make_key(KEY_ALT(in[1]), 2);
    Decoded d;
    if (in[1] == '[')
        d = decode_csi(in, at_end);
    else if (in[1] == 'O')
        d = decode_ss3(in, at_end);
    else if (in[1] == ESC && in.size() >= 3 && (in[2] == '[' || in[2] == 'O'))
        return with_alt(decode_escape(in.subspan(1), at_end)); // Alt as ESC before a key's sequence
    else if (in[1] == ESC)
        return in.size() == 2 && !at_end ? make(Decoded::need_more, 0) : make_key(KEY_ALT(ESC), 2);
    else
        return with_alt(decode_character(in.subspan(1), at_end));
    if (d.kind == Decoded::skip) {
        Decoded extra = decode_extra(in);
        if (extra.kind == Decoded::key)
            return extra;
    }
    return d;
}

Decoded KeyDecoder::decode_extra(std::span<const unsigned char> in) const {
    const std::pair<std::string, int> *best = nullptr;
    for (const auto &entry : extra_) {
        const std::string &s = entry.first;
        if (s.size() <= in.size() && std::equal(s.begin(), s.end(), in.begin()) &&
            (!best || s.size() > best->first.size()))
            best = &entry;
    }
    return best ? make_key(best->second, best->first.size()) : make(Decoded::skip, 0);
}

Decoded KeyDecoder::decode_csi(std::span<const unsigned char> in, bool at_end) const {
    // ESC [ parameters (0x30-0x3f) intermediates (0x20-0x2f) final (0x40-0x7e)
    std::size_t i = 2;
    if (i < in.size() && in[i] == '[') {
        // The console's F1 to F5: ESC [ [ A ... ESC [ [ E
        if (in.size() < 4)
            return at_end ? make(Decoded::skip, in.size()) : make(Decoded::need_more, 0);
        if (in[3] >= 'A' && in[3] <= 'E')
            return make_key(KEY_F(1 + in[3] - 'A'), 4);
        return make(Decoded::skip, 4);
    }
    if (i < in.size() && in[i] == 'M') {
        // X10 mouse report: three bytes, each offset by 32.
        if (in.size() < 6)
            return at_end ? make(Decoded::skip, in.size()) : make(Decoded::need_more, 0);
        Decoded d = make(Decoded::mouse, 6);
        int b = in[3] - 32;
        d.report.col = in[4] - 33;
        d.report.row = in[5] - 33;
        d.report.motion = (b & 32) != 0;
        d.report.release = (b & 3) == 3 && !d.report.motion;
        d.report.button = (b & 64) ? 3 + (b & 1) : ((b & 3) == 3 ? -1 : (b & 3));
        return d;
    }
    std::size_t params_begin = i;
    while (i < in.size() && in[i] >= 0x30 && in[i] <= 0x3f)
        i++;
    std::size_t params_end = i;
    // rxvt ends Shift forms with '$', which elsewhere is an intermediate byte.
    bool rxvt_shift = i < in.size() && in[i] == '$' && params_end > params_begin;
    while (!rxvt_shift && i < in.size() && in[i] >= 0x20 && in[i] <= 0x2f)
        i++;
    if (i >= in.size())
        return at_end ? make(Decoded::skip, in.size()) : make(Decoded::need_more, 0);
    if (!rxvt_shift && (in[i] < 0x40 || in[i] > 0x7e))
        return make(Decoded::skip, i); // broken sequence: drop what came before the stray byte
    unsigned char final = in[i];
    std::size_t length = i + 1;
    auto raw = in.subspan(params_begin, params_end - params_begin);
    bool is_private = !raw.empty() && raw[0] >= 0x3c;
    std::vector<int> p = parse_parameters(raw);

    if (is_private) {
        if (raw[0] == '<' && (final == 'M' || final == 'm') && p.size() >= 3) {
            // SGR mouse report: CSI < button ; column ; row M (press) or m (release)
            Decoded d = make(Decoded::mouse, length);
            int b = p[0];
            d.report.col = p[1] - 1;
            d.report.row = p[2] - 1;
            d.report.motion = (b & 32) != 0;
            d.report.release = final == 'm';
            d.report.button = (b & 64) ? 3 + (b & 1) : ((b & 3) == 3 ? -1 : (b & 3));
            return d;
        }
        return make(Decoded::skip, length);
    }
    if (final == '~' && p[0] == 27 && p.size() >= 3)
        return modified_key(p[2], p[1], length);
    if (final == 'u')
        return modified_key(p[0], p.size() >= 2 ? p[1] : 1, length);
    int mods = p.size() >= 2 ? modifier_bits(p[1]) : 0;
    int key = 0;
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        key = tilde_key(p[0]);
        if (final == '$')
            mods |= KEY_SHIFT;
        else if (final == '^')
            mods |= KEY_CTRL;
        else if (final == '@')
            mods |= KEY_CTRL | KEY_SHIFT;
    } else if (final >= 'a' && final <= 'd') {
        key = KEY_SHIFT | (0x300 + final - 'a' + 'A'); // rxvt's Shift with the arrows
    } else {
        key = final_key(final, false);
    }
    if (!key)
        return make(Decoded::skip, length);
    return make_key(key | mods, length);
}

Decoded KeyDecoder::decode_ss3(std::span<const unsigned char> in, bool at_end) const {
    // ESC O [modifier digits] final
    std::size_t i = 2;
    while (i < in.size() && in[i] >= '0' && in[i] <= '9')
        i++;
    if (i >= in.size())
        return at_end ? make(Decoded::skip, in.size()) : make(Decoded::need_more, 0);
    int mods = 0;
    if (i > 2)
        mods = modifier_bits(parse_parameters(in.subspan(2, i - 2))[0]);
    int key = final_key(in[i], true);
    if (!key)
        return make(Decoded::skip, i + 1);
    return make_key(key | mods, i + 1);
}

std::span<const KeyCapability> key_capabilities() {
    static constexpr KeyCapability table[] = {
        {"kcuu1", KEY_UP},
        {"kcud1", KEY_DOWN},
        {"kcuf1", KEY_RIGHT},
        {"kcub1", KEY_LEFT},
        {"khome", KEY_HOME},
        {"kend", KEY_END},
        {"kich1", KEY_IC},
        {"kdch1", KEY_DC},
        {"kpp", KEY_PPAGE},
        {"knp", KEY_NPAGE},
        {"kent", KEY_ENTER},
        {"kcbt", KEY_BTAB},
        {"ka1", KEY_A1},
        {"ka3", KEY_A3},
        {"kb2", KEY_B2},
        {"kc1", KEY_C1},
        {"kc3", KEY_C3},
        {"kbs", KEY_BACKSPACE},
        {"kLFT", KEY_SHIFT | KEY_LEFT},
        {"kRIT", KEY_SHIFT | KEY_RIGHT},
        {"kHOM", KEY_SHIFT | KEY_HOME},
        {"kEND", KEY_SHIFT | KEY_END},
        {"kDC", KEY_SHIFT | KEY_DC},
        {"kIC", KEY_SHIFT | KEY_IC},
        {"kf1", KEY_F(1)},
        {"kf2", KEY_F(2)},
        {"kf3", KEY_F(3)},
        {"kf4", KEY_F(4)},
        {"kf5", KEY_F(5)},
        {"kf6", KEY_F(6)},
        {"kf7", KEY_F(7)},
        {"kf8", KEY_F(8)},
        {"kf9", KEY_F(9)},
        {"kf10", KEY_F(10)},
        {"kf11", KEY_F(11)},
        {"kf12", KEY_F(12)},
        {"kf13", KEY_F(13)},
        {"kf14", KEY_F(14)},
        {"kf15", KEY_F(15)},
        {"kf16", KEY_F(16)},
        {"kf17", KEY_F(17)},
        {"kf18", KEY_F(18)},
        {"kf19", KEY_F(19)},
        {"kf20", KEY_F(20)},
    };
    return table;
}

} // namespace termweave::detail
