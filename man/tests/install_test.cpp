// What a user gets: the build tree's bin/ and an installation hold the programs for people and
// nothing else, each with a manual page that reads cleanly and names every option of the
// program's own usage text (and the other way round), and the licence.
#include "testsupport/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::RunResult;

// The build passes the names as one string separated by white space, and reading with >> splits
// it.
std::vector<std::string> installed_programs() {
    std::istringstream in(VELMOOR_PROGRAMS);
    std::vector<std::string> names;
    for (std::string name; in >> name;)
        names.push_back(name);
    return names;
}

// The installed programs this build made (the client may not be part of every tree yet).
std::vector<std::string> built_programs() {
    // Asks the build tree which of the listed programs exist, so a partial build is measured
    // against what it really made.
    std::vector<std::string> built;
    for (const std::string &name : installed_programs())
        if (fs::exists(testsupport::build_program(name)))
            built.push_back(name);
    return built;
}

// Takes the names directly in dir, subdirectories included, without going into them. A missing
// directory throws, which fails the calling test. The set makes comparisons independent of
// directory order.
std::set<std::string> names_in(const fs::path &dir) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

fs::path page_of(const std::string &program) {
    return fs::path(MAN_PAGES) / (program + ".1");
}

// What the built program's --help writes, on either stream.
std::string usage_text(const std::string &program) {
    RunResult r = testsupport::run({testsupport::build_program(program).string(), "--help"});
    return r.out + r.err;
}

TEST(BuildTree, BinHoldsOnlyTheInstalledPrograms) {
    std::vector<std::string> programs = installed_programs();
    // A stray file in bin/ fails here, but a listed program that is absent does not. The loop
    // after this one names the programs that must be there.
    for (const std::string &name : names_in(testsupport::build_program("")))
        EXPECT_NE(std::find(programs.begin(), programs.end(), name), programs.end())
            << name << " is in bin/ but is not installed";
    for (const char *tool : {"tileforge", "mapwright", "dvscript", "termweave-keytest"})
        EXPECT_TRUE(fs::exists(testsupport::build_program(tool))) << tool;
}

// Every warning of the formatter, including those of the manual macros.
TEST(ManPages, EveryInstalledProgramHasOneThatReadsCleanly) {
    // A missing formatter fails the test instead of skipping it, so the pages cannot go unchecked
    // without notice.
    ASSERT_STRNE(GROFF_PROGRAM, "") << "groff is not installed (scripts/setup installs it)";
    for (const std::string &program : installed_programs()) {
        SCOPED_TRACE(program);
        fs::path page = page_of(program);
        ASSERT_TRUE(fs::exists(page));
        // -z suppresses the formatted output and -ww turns on all warnings. groff can warn and
        // still exit with 0, which is why the error output must be empty as well.
        RunResult r = testsupport::run({GROFF_PROGRAM, "-man", "-z", "-ww", page.string()});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        std::string text = testsupport::read_file(page);
        std::string title = program;
        std::transform(title.begin(), title.end(), title.begin(), ::toupper);
        // Manual pages write a literal hyphen as "\-", so termweave-keytest has to appear as
        // TERMWEAVE\-KEYTEST in the title line and with the same escape under NAME.
        std::string roff_title = std::regex_replace(title, std::regex("-"), "\\-");
        std::string roff_name = std::regex_replace(program, std::regex("-"), "\\-");
        EXPECT_NE(text.find(".TH " + roff_title + " 1 "), std::string::npos);
        EXPECT_NE(text.find(".SH NAME\n" + roff_name + " \\- "), std::string::npos);
    }
}

// A page that lags behind its program: an option of the usage text that the page never names.
TEST(ManPages, NameEveryOptionOfTheUsageText) {
    for (const std::string program : {"tileforge", "dvscript", "velmoor", "durnvale-server"}) {
        if (!fs::exists(testsupport::build_program(program)))
            continue;
        SCOPED_TRACE(program);
        std::string usage = usage_text(program);
        std::string page = testsupport::read_file(page_of(program));
        std::regex option(R"((^|[\s\[(|])(--?[A-Za-z@][A-Za-z-]*))");
        int named = 0;
        for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it) {
            std::string roff = std::regex_replace((*it)[2].str(), std::regex("-"), "\\-");
            EXPECT_NE(page.find(roff), std::string::npos) << (*it)[2].str();
            named++;
        }
        EXPECT_GT(named, 3) << usage;
    }
}

// A usage text that lags behind its page: an option the page describes that --help never names.
TEST(ManPages, TheUsageTextNamesEveryOptionOfThePage) {
    for (const std::string program : {"dvscript", "velmoor"}) {
        if (!fs::exists(testsupport::build_program(program)))
            continue;
        SCOPED_TRACE(program);
        std::string usage = usage_text(program);
        std::string page = testsupport::read_file(page_of(program));
        std::string options = page.substr(page.find(".SH OPTIONS"));
        options = options.substr(0, options.find(".SH ", 1));
        // Each described option is a ".TP" paragraph whose tag line begins with it.
        std::regex tag(R"(\.TP\n\.BI? ((\\-)+[A-Za-z@][A-Za-z-]*))");
        int named = 0;
        for (std::sregex_iterator it(options.begin(), options.end(), tag), end; it != end; ++it) {
            std::string option = std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-");
            EXPECT_NE(usage.find(option), std::string::npos) << option << "\n" << usage;
            named++;
        }
        EXPECT_GT(named, 3) << options;
    }
}

TEST(Install, HoldsTheProgramsTheirPagesTheDataAndTheLicence) {
    testsupport::TempDir prefix;
    // Runs the real install step into a temporary directory, so the result is checked without
    // touching the system.
    RunResult r = testsupport::run(
        {CMAKE_PROGRAM, "--install", std::getenv("VELMOOR_BUILD_DIR"), "--prefix", prefix.path().string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    std::vector<std::string> built = built_programs();
    std::set<std::string> bin = names_in(prefix / INSTALL_BINDIR);
    // The sets must be equal: a program missing from the installation fails as much as an extra
    // one.
    EXPECT_EQ(bin, std::set<std::string>(built.begin(), built.end()));
    // The pages are compared by content, so an outdated copy or one compressed on the way fails
    // too.
    for (const std::string &program : built)
        EXPECT_EQ(testsupport::read_file(prefix / INSTALL_MANDIR / "man1" / (program + ".1")),
                  testsupport::read_file(page_of(program)))
            << program;
    EXPECT_NE(testsupport::read_file(prefix / INSTALL_DOCDIR / "LICENSE").find("The Velmoor developers"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(prefix / INSTALL_DATADIR / "velmoor" / "textunicode.dv4ct"));
}

} // namespace
