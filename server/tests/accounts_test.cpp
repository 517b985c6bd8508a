// Names, passwords kept as argon2id hashes, login throttling and message rate limits.
#include "server/accounts.h"
#include "server/config.h"
#include "server/throttle.h"

#include <gtest/gtest.h>

namespace {

using server::HashCost;

// The smallest cost the server accepts keeps the tests quick.
const HashCost low{server::min_password_memory_kib, server::min_password_passes};

// A refusal only has to contain the given part, so its other wording may change. 31 and 32
// characters are the two sides of the length limit, and the last name is built with an explicit
// length of 5 so that the NUL inside it counts.
TEST(Names, LengthAndCharacters) {
    struct Case {
        std::string name;
        const char *error; // part of the refusal, "" for a good name
    } cases[] = {
        {"a", ""},
        {"Aldric_the-2nd", ""},
        {std::string(31, 'x'), ""},
        {"", "1 to 31"},
        {std::string(32, 'x'), "1 to 31"},
        {"2fast", "starts with a letter"},
        {"_x", "starts with a letter"},
        {"two words", "only letters"},
        {"semi;colon", "only letters"},
        {"caf\xc3\xa9", "only letters"},
        {std::string("nul\0x", 5), "only letters"},
    };
    for (const Case &c : cases) {
        std::string error = server::check_name(c.name);
        if (!*c.error)
            EXPECT_EQ(error, "") << c.name;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << " -> " << error;
    }
}

TEST(Names, PasswordsAndAddressesAreBounded) {
    EXPECT_EQ(server::check_password("correct horse"), "");
    EXPECT_NE(server::check_password(""), "");
    EXPECT_NE(server::check_password(std::string(1025, 'p')), "");
    EXPECT_NE(server::check_password(std::string("a\0b", 3)), "");
    for (const char *good : {"", "a@b", "first.last@example.org"})
        EXPECT_EQ(server::check_email(good), "") << good;
    for (const char *bad : {"no-at", "@example.org", "a@", "a b@c", "a\n@b"})
        EXPECT_NE(server::check_email(bad), "") << bad;
    // 250 + 5 = 255 characters, well formed apart from its length.
    EXPECT_NE(server::check_email(std::string(250, 'a') + "@b.cd"), "");
}

TEST(Passwords, HashedWithArgon2idAtLeastTheMinimumCost) {
    std::string hash = server::hash_password("secret", low);
    ASSERT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    // The literal numbers pin the minimum constants to 19456 KiB and 2 passes; changing either one
    // fails here.
    EXPECT_NE(hash.find("m=19456,t=2"), std::string::npos) << hash;
    EXPECT_EQ(hash.find("secret"), std::string::npos);
    EXPECT_NE(hash, server::hash_password("secret", low)) << "salted";
    EXPECT_TRUE(server::verify_password(hash, "secret"));
    for (const char *wrong : {"", "Secret", "secret ", "secre"})
        EXPECT_FALSE(server::verify_password(hash, wrong)) << wrong;
    // An empty or malformed hash has to count as a mismatch.
    EXPECT_FALSE(server::verify_password("", "secret"));
    EXPECT_FALSE(server::verify_password("$argon2id$garbage", "secret"));
}

TEST(Passwords, RehashedWhenTheCostGrows) {
    std::string hash = server::hash_password("secret", low);
    // A hash made at the requested cost is kept. Raising either part alone calls for a new one,
    // and so does a text that is no hash.
    EXPECT_FALSE(server::needs_rehash(hash, low));
    EXPECT_TRUE(server::needs_rehash(hash, {low.memory_kib * 2, low.passes}));
    EXPECT_TRUE(server::needs_rehash(hash, {low.memory_kib, low.passes + 1}));
    EXPECT_TRUE(server::needs_rehash("plain", low));
}

TEST(LoginThrottle, RefusesAfterTheLimitWithinTheWindowForTheLockout) {
    // Nine failures stay below the limit of 10. The tenth, at 1009, refuses the key until 1009 +
    // 900 = 1909, which leaves 9 seconds at 1900 and none at 1909.
    server::LoginThrottle t(10, 300, 900);
    for (int i = 0; i < 9; i++)
        t.failed("mallory", 1000 + i);
    EXPECT_EQ(t.refused_for("mallory", 1009), 0);
    t.failed("mallory", 1009);
    EXPECT_EQ(t.refused_for("mallory", 1009), 900);
    EXPECT_EQ(t.refused_for("mallory", 1900), 9);
    EXPECT_EQ(t.refused_for("mallory", 1909), 0);
    EXPECT_EQ(t.refused_for("alice", 1009), 0) << "keys are counted apart";
}

TEST(LoginThrottle, FailuresOutsideTheWindowAndAfterSuccessDoNotCount) {
    // At 70 the cutoff is 70 - 60 = 10, which drops the failures at 0 and 10 and leaves a single
    // one, below the limit of 3.
    server::LoginThrottle t(3, 60, 600);
    t.failed("k", 0);
    t.failed("k", 10);
    t.failed("k", 70); // the first has left the window
    EXPECT_EQ(t.refused_for("k", 70), 0);
    t.succeeded("k");
    t.failed("k", 71);
    t.failed("k", 72);
    EXPECT_EQ(t.refused_for("k", 72), 0);
    // At 133 the cutoff is 73, so the failures at 71 and 72 go, and the key with them.
    t.prune(72 + 61);
    EXPECT_EQ(t.size(), 0u) << "nothing left to remember";
    t.failed("z", 1000);
    t.failed("z", 1001);
    t.failed("z", 1002);
    // The third failure, at 1002, refuses until 1602 and clears the list, so only the running
    // refusal keeps this entry.
    t.prune(1100);
    EXPECT_EQ(t.size(), 1u) << "a refusal still running is kept";
}

TEST(RateLimit, BurstThenTheRate) {
    server::RateLimit r(10, 20);
    int taken = 0;
    for (int i = 0; i < 100; i++)
        taken += r.take(0.0);
    EXPECT_EQ(taken, 20);
    // At 10 tokens a second, 0.05 s earns 0.5, too little for one; by 0.15 s this has grown to
    // 1.5, which is enough.
    EXPECT_FALSE(r.take(0.05));
    EXPECT_TRUE(r.take(0.15));
    taken = 0;
    for (int i = 0; i < 100; i++)
        taken += r.take(100.0);
    EXPECT_EQ(taken, 20) << "a long pause refills only to the burst";
}

} // namespace
