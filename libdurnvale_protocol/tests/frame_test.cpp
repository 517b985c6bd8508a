/*
 * Drives the frame reader, writer and parser through their public calls and compares the results
 * with tables of expected values. The helpers build frames by hand, a four-byte length and then
 * the payload, so the reader is held to a byte layout spelled out here and not to whatever the
 * library's encoder produces. Chunks go into one reader in turn and are drained after each feed,
 * which makes the cut points the thing under test. Later tests send an encoded message back
 * through reader and parser, probe the parser's limits from both sides, and walk the message kinds
 * by number.
 */
#include "frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using dvproto::FrameReader;
using dvproto::json;

namespace {

// The length goes out most significant byte first: 1048577 is 0x100001 and becomes 00 10 00 01.
// Shifts bind tighter than the mask, so the wanted byte is moved down before 0xff cuts it out.
std::string header(std::uint32_t length) {
    return {static_cast<char>(length >> 24), static_cast<char>(length >> 16 & 0xff),
            static_cast<char>(length >> 8 & 0xff), static_cast<char>(length & 0xff)};
}

std::string frame(const std::string &payload) {
    return header(static_cast<std::uint32_t>(payload.size())) + payload;
}

// Feeds the chunks in turn and collects every payload; "!" stands for the refusal.
std::vector<std::string> read_all(const std::vector<std::string> &chunks) {
    FrameReader reader;
    std::vector<std::string> out;
    for (const std::string &chunk : chunks) {
        reader.feed(chunk);
        std::string payload;
        // One chunk may complete several frames, so the reader is drained until it asks for more.
        // The same reader then takes the next chunk, which is how a frame cut in two gets joined.
        for (;;) {
            const auto status = reader.next(payload);
            if (status == FrameReader::Status::need_more)
                break;
            // A refusal ends the whole run, so a case that expects more payloads after "!" could
            // not pass.
            if (status == FrameReader::Status::error) {
                out.push_back("!");
                return out;
            }
            out.push_back(payload);
        }
    }
    return out;
}

} // namespace

TEST(FrameReader, ReadsWhatArrivesInAnyCut) {
    const std::string a = frame(R"({"t":"ping","id":1})"), b = frame(R"({"t":"hello"})");
    std::vector<std::string> bytewise;
    for (char c : a + b)
        bytewise.emplace_back(1, c);
    // The cuts are counted on the first frame, 4 header bytes and 19 of payload: substr(0, 9)
    // leaves 5 payload bytes and must yield nothing, while substr(0, 2) splits the header itself.
    struct Case {
        const char *name;
        std::vector<std::string> chunks;
        std::vector<std::string> payloads;
    } cases[] = {
        {"whole", {a}, {R"({"t":"ping","id":1})"}},
        {"two in one read", {a + b}, {R"({"t":"ping","id":1})", R"({"t":"hello"})"}},
        {"byte by byte", bytewise, {R"({"t":"ping","id":1})", R"({"t":"hello"})"}},
        {"header cut", {a.substr(0, 2), a.substr(2)}, {R"({"t":"ping","id":1})"}},
        {"payload cut", {a.substr(0, 9)}, {}},
        {"second frame cut",
         {a + b.substr(0, 6), b.substr(6)},
         {R"({"t":"ping","id":1})", R"({"t":"hello"})"}},
        {"oversized length refused from its header", {header(1048577)}, {"!"}},
        {"largest length", {header(0xffffffff)}, {"!"}},
        {"empty frame", {header(0)}, {"!"}},
        {"refusal stops what follows", {a + header(2000000) + b}, {R"({"t":"ping","id":1})", "!"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(read_all(c.chunks), c.payloads) << c.name;
}

TEST(FrameReader, TakesTheLargestFrameAndCountsWhatIsMissing) {
    FrameReader reader;
    // With no header read yet, the reader lacks the four length bytes; after a complete frame it
    // must be back at this value.
    EXPECT_EQ(reader.missing(), 4u);
    const std::string payload(dvproto::MAX_PAYLOAD, 'x');
    reader.feed(header(dvproto::MAX_PAYLOAD) + payload.substr(0, 10));
    EXPECT_EQ(reader.missing(), dvproto::MAX_PAYLOAD - 10);
    std::string out;
    EXPECT_EQ(reader.next(out), FrameReader::Status::need_more);
    reader.feed(payload.substr(10));
    ASSERT_EQ(reader.next(out), FrameReader::Status::frame);
    EXPECT_EQ(out.size(), dvproto::MAX_PAYLOAD);
    EXPECT_EQ(reader.missing(), 4u);
}

TEST(FrameWriter, WritesWhatTheReaderReadsAndRefusesTooLargeMessages) {
    const json message = {{"t", "print_message"}, {"text", "caf\xc3\xa9"}, {"turn", 3}};
    const auto bytes = dvproto::encode_frame(message);
    ASSERT_TRUE(bytes);
    const auto payloads = read_all({*bytes});
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(dvproto::parse_payload(payloads[0]), message);
    // The text alone already has MAX_PAYLOAD bytes, so the JSON around it pushes the message over
    // the limit.
    EXPECT_FALSE(
        dvproto::encode_frame({{"t", "raw_print"}, {"text", std::string(dvproto::MAX_PAYLOAD, 'a')}}));
}

TEST(FrameParser, RefusesMalformedAndOversizedDocuments) {
    // The outer object is one level, so depth - 1 arrays are added: nested(3) gives
    // {"t":"x","v":[[]]}. A depth below 2 would leave "v" without a value.
    auto nested = [](int depth) {
        std::string s = R"({"t":"x","v":)";
        s += std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
        return s;
    };
    std::string long_array = R"({"t":"x","v":[)";
    // The bound is inclusive, which writes MAX_ARRAY + 1 elements, one too many.
    for (std::size_t i = 0; i <= dvproto::MAX_ARRAY; i++)
        long_array += i ? ",0" : "0";
    long_array += "]}";
    struct Case {
        const char *name;
        std::string payload;
        bool accepted;
    } cases[] = {
        {"a message", R"({"t":"ping","id":1})", true},
        {"nesting at the limit", nested(dvproto::MAX_DEPTH), true},
        {"nesting past the limit", nested(dvproto::MAX_DEPTH + 1), false},
        {"deep nesting", nested(100000), false},
        {"not JSON", "{\"t\":", false},
        {"trailing bytes", R"({"t":"ping"} x)", false},
        {"not an object", R"(["t","ping"])", false},
        {"no kind", R"({"id":1})", false},
        {"kind not a text", R"({"t":7})", false},
        {"invalid UTF-8", "{\"t\":\"\xff\xfe\"}", false},
        {"string at the limit", R"({"t":")" + std::string(dvproto::MAX_STRING, 'a') + "\"}", true},
        {"string past the limit", R"({"t":")" + std::string(dvproto::MAX_STRING + 1, 'a') + "\"}", false},
        {"key past the limit", "{\"" + std::string(dvproto::MAX_STRING + 1, 'k') + R"(":1,"t":"x"})", false},
        {"array past the limit", long_array, false},
    };
    for (const Case &c : cases) {
        bool accepted = true;
        // Just BadMessage counts as a refusal; another exception type escapes the loop and fails
        // the test.
        try {
            dvproto::parse_payload(c.payload);
        } catch (const dvproto::BadMessage &) {
            accepted = false;
        }
        EXPECT_EQ(accepted, c.accepted) << c.name;
    }
}

TEST(MessageKinds, EveryNameReadsBackAndTheFamiliesDoNotOverlap) {
    int events = 0;
    // The loop relies on the kinds being numbered without gaps from hello to answer. A kind placed
    // outside these two ends would not be checked.
    for (int k = static_cast<int>(dvproto::Kind::hello); k <= static_cast<int>(dvproto::Kind::answer); k++) {
        const auto kind = static_cast<dvproto::Kind>(k);
        EXPECT_EQ(dvproto::kind_from_name(dvproto::kind_name(kind)), kind) << k;
        EXPECT_FALSE(dvproto::is_request(kind) && dvproto::is_event(kind)) << k;
        EXPECT_FALSE(dvproto::is_question(kind) && dvproto::is_batched(kind)) << k;
        events += dvproto::is_event(kind);
    }
    EXPECT_EQ(events, 21); // one per callback slot
    // The wire name is a C++ keyword, so the enumerator has to be spelled differently from the
    // text.
    EXPECT_EQ(dvproto::kind_from_name("register"), dvproto::Kind::register_account);
    EXPECT_EQ(dvproto::kind_from_name("no such kind"), dvproto::Kind::unknown);
}
