/*
 * Checks how the data path is found in NODARIA.INI and what asking for it does on the side.
 * GetDataPath reads the value, writes an empty key into the file when there is none, and tries to
 * create the directory a non-empty value names. That attempt happens once per run and is
 * remembered in a flag the whole process shares, so the fixture resets it before each test. One
 * test works on IniDocument alone, without a file, to pin down how lines are edited in place.
 */
#include "store/file_ops.h"
#include "store/ini_file.h"
#include "store/settings.h"
#include "store/store_error.h"
#include "store_test_support.h"
#include "support/failing_file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace nodaria {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

class SettingsTest : public test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // Without this, a directory attempted in one test would keep the next from creating its
        // own.
        ResetDataDirAttempted();
    }
};

TEST_F(SettingsTest, MissingFileIsCreatedWithEmptyKeyThenReadWithoutWriting) {
    EXPECT_EQ(GetDataPath(), "");
    EXPECT_EQ(ReadBytes("NODARIA.INI"), "[SETTINGS]\nDATAPATH=\n");
    // An empty path is no attempt, so the one try of this run is still to be had once a path is
    // set.
    EXPECT_FALSE(DataDirAttempted());

    FailingFileOps counter(FileCall::Rename, 0, 1000); // never fails; counts
    ScopedFileOps scoped(counter);
    EXPECT_EQ(GetDataPath(), "");
    // No rename means the file was not replaced, and the single open below is the read itself.
    // Asking again must not rewrite a key that is present but empty.
    EXPECT_EQ(counter.Calls(FileCall::Rename), 0);
    EXPECT_EQ(counter.Calls(FileCall::Open), 1);
}

TEST_F(SettingsTest, LowerCaseNamesSpacingAndQuotesAreRead) {
    // The first matching key in the file counts, so "second/" and the later section are passed
    // over. Blanks around names and values are dropped, those inside quotes are kept, and a value
    // of 300 bytes is cut to 255. A byte-order mark may stand before the header or on a line of
    // its own.
    const struct {
        std::string file;
        std::string path;
    } cases[] = {
        {"[settings]\r\ndatapath=data/\r\n", "data/"},
        {"  [ Settings ]  \n  DataPath =  data/  \n", "data/"},
        {"[SETTINGS]\nDATAPATH=\"data dir/\"\n", "data dir/"},
        {"[SETTINGS]\nOTHER=1\nDATAPATH=first/\nDATAPATH=second/\n[SETTINGS]\nDATAPATH=x/\n",
         "first/"},
        {"[SETTINGS]\r\nDATAPATH=" + std::string(300, 'p'), std::string(255, 'p')},
        {"[SETTINGS]\nDATAPATH=data/", "data/"},
        {"\xEF\xBB\xBF[SETTINGS]\r\nDATAPATH=data/\r\n", "data/"}, // UTF-8 byte-order mark
        {"\xEF\xBB\xBF\r\n[SETTINGS]\r\nDATAPATH=data/\r\n", "data/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteBytes("NODARIA.INI", c.file);
        EXPECT_EQ(GetDataPath(), c.path);
        // A key that was found is never written back, so spelling, spacing and even the overlong
        // value stay in the file.
        EXPECT_EQ(ReadBytes("NODARIA.INI"), c.file);
    }
}

TEST_F(SettingsTest, WritingTheKeyLeavesEveryOtherLineAsItWas) {
    // New lines take the line end the file already uses, or LF when it has none. A commented key
    // and a key in another section do not count as present. The byte-order mark is skipped at the
    // very start alone; further on it spoils the header, so a second section is added. The text
    // with a NUL needs its length of 9, or it would end at that byte.
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"section added at the end, CR LF kept",
         "; comment\r\n[Other]\r\n  key = v  \r\n\r\n[Colors]\r\nx=1\r\n",
         "; comment\r\n[Other]\r\n  key = v  \r\n\r\n[Colors]\r\nx=1\r\n"
         "[SETTINGS]\r\nDATAPATH=\r\n"},
        {"unterminated last line gets its line end", "[Other]\nx=1",
         "[Other]\nx=1\n[SETTINGS]\nDATAPATH=\n"},
        {"key added after the section's last non-blank line",
         "[settings]\r\nLANG=en\r\n;DATAPATH=old\r\n\r\n[Next]\r\nDATAPATH=elsewhere\r\n",
         "[settings]\r\nLANG=en\r\n;DATAPATH=old\r\nDATAPATH=\r\n\r\n[Next]\r\n"
         "DATAPATH=elsewhere\r\n"},
        {"section header as the unterminated last line", "[SETTINGS]", "[SETTINGS]\nDATAPATH=\n"},
        {"byte-order mark kept, key added to the section after it",
         "\xEF\xBB\xBF[SETTINGS]\r\nLANG=en\r\n",
         "\xEF\xBB\xBF[SETTINGS]\r\nLANG=en\r\nDATAPATH=\r\n"},
        {"byte-order mark alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF[SETTINGS]\nDATAPATH=\n"},
        {"a mark after the first line is an ordinary byte", "[A]\n\xEF\xBB\xBF[SETTINGS]\n",
         "[A]\n\xEF\xBB\xBF[SETTINGS]\n[SETTINGS]\nDATAPATH=\n"},
        {"NUL and high bytes elsewhere survive", std::string("[A]\nk=\0\xff\n", 9),
         std::string("[A]\nk=\0\xff\n", 9) + "[SETTINGS]\nDATAPATH=\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("NODARIA.INI", c.before);
        // Asking for the path is what adds the key; the test calls no writer of its own.
        EXPECT_EQ(GetDataPath(), "");
        EXPECT_EQ(ReadBytes("NODARIA.INI"), c.after);
    }
}

TEST(IniDocument, ReplacingAValueKeepsTheLinesLayout) {
    IniDocument doc("[S]\r\n  Key  =  old value  \r\nbare\r\n");
    // Names match in either case, but the file's spelling stays. Just the bytes of the value are
    // exchanged, so the blanks around "old value" remain around "new". A name without an equals
    // sign gets one together with its value.
    doc.WriteString("s", "KEY", "new");
    doc.WriteString("S", "Bare", "v");
    EXPECT_EQ(doc.Bytes(), "[S]\r\n  Key  =  new  \r\nbare=v\r\n");
    EXPECT_EQ(doc.SectionKeys("S"), (StringList{"Key", "bare"}));
    EXPECT_TRUE(doc.SectionKeys("missing").empty());
    EXPECT_EQ(doc.ReadString("S", "nokey", "def"), "def");
}

TEST_F(SettingsTest, UnwritableSettingsFileFails) {
    // Takes the write permission from group and others, so that the user taken on below cannot
    // create files here.
    ASSERT_EQ(::chmod(".", 0755), 0);
    NODARIA_EXPECT_CHILD(test::RunInChild([]() -> std::string {
        // The group goes first, because after giving up the user the process may no longer change
        // its group. Neither can be taken back, which is why this runs in a child.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            return "SKIP: cannot drop to uid 65534";
        // access checks with the real user, which the call above changed along with the effective
        // one. If writing is still possible, the failure cannot be brought about.
        if (::access(".", W_OK) == 0) return "SKIP: directory still writable";
        try {
            GetDataPath();
            return "no failure";
        } catch (const EIniFileError& e) {
            if (std::string(e.what()) != "Unable to write to ./NODARIA.INI")
                return std::string("wrong text: ") + e.what();
        }
        // A failed write must not leave a settings file behind, not even an empty one.
        return fs::exists("NODARIA.INI") ? "settings file created" : "";
    }));
}

TEST_F(SettingsTest, SettingsFileThatCannotBeReadIsNeverReplaced) {
    // Read as absent, the key would be written over every line the file holds.
    const std::string bytes = "; mine\r\n[Other]\r\nA=1\r\n";
    WriteBytes("NODARIA.INI", bytes);
    FailingFileOps denied(FileCall::Open, EACCES);
    const ScopedFileOps use(denied);
    try {
        GetDataPath();
        ADD_FAILURE() << "no failure";
    } catch (const EIniFileError& e) {
        // The open is what fails here, yet the caller gets the same text as for a failed write.
        EXPECT_STREQ(e.what(), "Unable to write to ./NODARIA.INI");
    }
    EXPECT_EQ(denied.Calls(FileCall::Rename), 0);
    EXPECT_EQ(ReadBytes("NODARIA.INI"), bytes);
}

TEST_F(SettingsTest, DataDirectoryIsCreatedOncePerRun) {
    WriteBytes("NODARIA.INI", "[SETTINGS]\nDATAPATH=data/\n");
    EXPECT_EQ(GetDataPath(), "data/");
    EXPECT_TRUE(fs::is_directory("data"));
    EXPECT_TRUE(DataDirAttempted());

    WriteBytes("NODARIA.INI", "[SETTINGS]\nDATAPATH=later/\n");
    // The new path is returned at once although its directory is not made: the flag holds back the
    // creation, not the value.
    EXPECT_EQ(GetDataPath(), "later/");
    EXPECT_FALSE(fs::exists("later"));
}

// The tree loader reads ahead on threads, each asking for the data path.
TEST_F(SettingsTest, ThreadsAskingAtOnceWriteTheMissingKeyWholeAndMakeTheDirectory) {
    // In the first round the file is missing, and the threads compete to create it. Its path is
    // empty and leaves the flag unset, so the second round can still make the directory.
    for (const std::string settings : {"", "[SETTINGS]\nDATAPATH=data/\n"}) {
        SCOPED_TRACE(settings);
        if (!settings.empty()) WriteBytes("NODARIA.INI", settings);
        // The vector has its full size before any thread starts, so the references stay valid and
        // each thread writes to an element of its own.
        std::vector<std::string> paths(8);
        std::vector<std::thread> threads;
        for (std::string& path : paths)
            threads.emplace_back([&path] { path = GetDataPath(); });
        for (std::thread& thread : threads)
            thread.join();
        // Each thread must get the right path, whichever of them wrote the key or made the
        // directory.
        const std::string expected = settings.empty() ? "" : "data/";
        EXPECT_EQ(paths, std::vector<std::string>(8, expected));
        EXPECT_EQ(ReadBytes("NODARIA.INI"),
                  settings.empty() ? "[SETTINGS]\nDATAPATH=\n" : settings);
    }
    EXPECT_TRUE(fs::is_directory("data"));
}

TEST_F(SettingsTest, EnsureDataDirStripsOneSeparatorAndIgnoresFailures) {
    // Removing one separator from "two//" leaves "two/", which still names the directory.
    // "no/parent/" fails because a missing parent is not created with it, and "exists/" because it
    // is already there.
    const struct {
        std::string path;
        std::string created; // "" when nothing may be created
    } cases[] = {
        {"plain", "plain"}, {"slash/", "slash"},   {"two//", "two"},
        {"no/parent/", ""}, {"exists/", "exists"},
    };
    fs::create_directory("exists");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Needed in each round, or only the first path would be tried.
        ResetDataDirAttempted();
        EXPECT_NO_THROW(EnsureDataDir(c.path));
        // The flag records the attempt and not its success, so a failed creation is not tried
        // again either.
        EXPECT_TRUE(DataDirAttempted());
        if (!c.created.empty()) {
            EXPECT_TRUE(fs::is_directory(c.created));
        }
    }
    EXPECT_FALSE(fs::exists("no"));
    // Once attempted, no further directory is made.
    EnsureDataDir("after/");
    EXPECT_FALSE(fs::exists("after"));
}

TEST_F(SettingsTest, DataPathWithoutSeparatorStillCreatesItsDirectory) {
    WriteBytes("NODARIA.INI", "[SETTINGS]\nDATAPATH=oids\n");
    // The path comes back as written, with no separator added.
    EXPECT_EQ(GetDataPath(), "oids");
    EXPECT_TRUE(fs::is_directory("oids"));
}

TEST_F(SettingsTest, EmptyValueWritesNothingAndCreatesNoDirectory) {
    WriteBytes("NODARIA.INI", "[SETTINGS]\nDATAPATH=\n");
    EXPECT_EQ(GetDataPath(), "");
    // The file has the key, only without a value, and the flag stays unset, so a path set later in
    // the run can still get its directory.
    EXPECT_FALSE(DataDirAttempted());
}

} // namespace
} // namespace nodaria
