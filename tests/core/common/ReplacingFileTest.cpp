// The rule every save of the program follows (ReplacingFile): the previous
// file survives any failure, links are written through, permissions are
// kept, write-protected files are refused, temporaries of killed saves go,
// every legal name is accepted, and each failure names the file and its cause.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/common/Errors.h"
#include "core/common/ReplacingFile.h"
#include "core/common/TextFile.h"
#include "support/TempDir.h"

namespace calderix {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

// Runs real saves in temporary folders and then checks three things: the target's bytes, the text
// of a thrown FileError and the folder listing, where a leftover temporary would show up as an
// extra name. Saves go through WriteFileAtomically, or through a ReplacingFile driven by Write and
// Commit when the test must act while a save is open. Write errors are injected for the length of
// a scope. The tests on modes, links and locked folders use POSIX calls and are left out on
// Windows.
std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Root())) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so sorting is what makes the comparison with a
    // literal list valid.
    std::sort(names.begin(), names.end());
    return names;
}

// Returns an empty string when f succeeds, so a refusal that did not happen fails the caller's
// search for a cause. Exceptions other than FileError pass through and fail the test.
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FileError& e) {
        return e.what();
    }
    return {};
}

// The fault setting outlives the call that makes it, so the destructor clears it however the scope
// is left; otherwise later saves would fail too.
struct ScopedFault {
    ScopedFault(std::uint64_t bytes, int error) { SetWriteFaultForTests(bytes, error); }
    ~ScopedFault() { SetWriteFaultForTests(std::nullopt); }
};

TEST(ReplacingFile, AFailedWriteKeepsThePreviousFileAndNamesFileAndCause) {
    const struct {
        int error;
        const char* cause;
    } faults[] = {{ENOSPC, "no space left on the disk"}, {EROFS, "read-only file system"},
                  {EACCES, "permission denied"},          {EFBIG, "too large"}};
    const std::string big(300000, 'x');
    for (const auto& f : faults) {
        // At the first byte, in the middle of a buffer and at the last byte.
        for (const std::uint64_t after : {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{big.size() - 1}}) {
            TempDir dir;
            const std::string target = dir.Path("a.csv");
            WriteAll(target, "old\r\n");
            std::string message;
            {
                // The inner block ends the fault before the checks. With 300000 bytes to write,
                // the three cases fail after 0, 1000 and 299999 bytes.
                const ScopedFault fault(after, f.error);
                message = MessageOf([&] { WriteFileAtomically(target, big); });
            }
            EXPECT_NE(message.find(f.cause), std::string::npos) << message;
            EXPECT_NE(message.find(target), std::string::npos) << message;
            EXPECT_EQ(ReadAll(target), "old\r\n") << f.cause << " after " << after;
            EXPECT_EQ(Names(dir), std::vector<std::string>{"a.csv"}) << f.cause << " after " << after;
        }
    }
    // With room again the same save goes through.
    TempDir dir;
    // This folder is new, so the save also runs without a previous file to replace.
    WriteFileAtomically(dir.Path("a.csv"), big);
    EXPECT_EQ(ReadAll(dir.Path("a.csv")), big);
}

TEST(ReplacingFile, EveryLegalNameIsAcceptedAndTwoLongNamesKeepTheirOwnTemporaries) {
    TempDir dir;
    // The lengths crowd around the point where a temporary's name stops fitting in 255 bytes. In
    // the form .v.sgy.Ab12Cd it adds two dots and six characters: 247 + 8 = 255 still fits, 248 +
    // 8 = 256 does not.
    for (const std::size_t length : {5u, 200u, 246u, 247u, 248u, 250u, 254u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".csv";
        WriteFileAtomically(dir.Path(name), "data " + std::to_string(length));
        EXPECT_EQ(ReadAll(dir.Path(name)), "data " + std::to_string(length)) << length;
        EXPECT_LE(TemporaryStem(name).size() + 6, 255u) << length;
    }
    // A name in another script is cut at a character, never inside one.
    std::string cyrillic;
    while (cyrillic.size() < 250) cyrillic += "\xD0\x96";
    // Two bytes are added at a time, so the name has 250 bytes and its temporary would need 258:
    // the stem has to be shortened.
    const std::string stem = TemporaryStem(cyrillic);
    EXPECT_LE(stem.size() + 6, 255u);
    // The names differ only in their 251st byte, which plain cutting would drop. Equal stems would
    // let one file's save take the other's temporary for its own.
    EXPECT_NE(TemporaryStem(std::string(250, 'a') + "1"), TemporaryStem(std::string(250, 'a') + "2"));
    EXPECT_TRUE(IsTemporaryOf(TemporaryStem(cyrillic) + "Ab3dE9", cyrillic));
    EXPECT_FALSE(IsTemporaryOf(TemporaryStem(cyrillic) + "Ab3dE9", cyrillic + "x"));
}

TEST(ReplacingFile, TemporariesOfKilledSavesAreRemovedThoseBeingWrittenStay) {
    TempDir dir;
    const std::string target = dir.Path("v.sgy");
    WriteAll(target, "old");
    // What killed saves leave: this program's temporaries and those of earlier versions.
    const std::vector<std::string> stale = {".v.sgy.Ab12Cd", "v.sgy.part4711", "v.sgy.partial"};
    for (const auto& n : stale) WriteAll(dir.Path(n), std::string(1000, 'z'));
    // Files that only look alike are the user's.
    const std::vector<std::string> others = {".v.sgy.notes.txt", "v.sgy.part", "v.sgy.partials", "w.sgy.partial",
                                             ".v.sgy.Ab12C"};
    // Each name misses by one detail: a suffix that is not six characters, no digits after "part",
    // a letter too many, or another target's name.
    for (const auto& n : others) WriteAll(dir.Path(n), "mine");
    // The clean-up is part of an ordinary save of the same target; no separate call is made for
    // it.
    WriteFileAtomically(target, "new");
    EXPECT_EQ(ReadAll(target), "new");
    for (const auto& n : stale) EXPECT_FALSE(fs::exists(dir.Path(n))) << n;
    for (const auto& n : others) EXPECT_EQ(ReadAll(dir.Path(n)), "mine") << n;

    // A save still being written holds its temporary: another save of the
    // same name leaves it and both end whole.
    ReplacingFile first(target);
    first.Write(std::string(5000, 'a'));
    // This save starts and ends while the first is half written, so its clean-up meets a temporary
    // that is still in use.
    WriteFileAtomically(target, std::string(7000, 'b'));
    EXPECT_TRUE(fs::exists(first.TemporaryPath()));
    first.Write(std::string(5000, 'a'));
    // The first save commits last, so its 10000 bytes replace the 7000 of the save that finished
    // in between.
    first.Commit();
    EXPECT_EQ(ReadAll(target), std::string(10000, 'a'));
}

TEST(ReplacingFile, ConcurrentSavesOfOneNameEachEndWholeAndTheLastOneWins) {
    TempDir dir;
    const std::string target = dir.Path("cube.sgy");
    std::vector<std::thread> threads;
    // One slot per thread, sized beforehand, so the threads need no lock. Exceptions are caught
    // inside the thread because one escaping it would end the process.
    std::vector<std::string> errors(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            try {
                for (int round = 0; round < 10; ++round) {
                    ReplacingFile f(target);
                    for (int block = 0; block < 20; ++block) f.Write(std::string(4096, char('A' + t)));
                    f.Commit();
                }
            } catch (const std::exception& e) {
                errors[static_cast<std::size_t>(t)] = e.what();
            }
        });
    for (auto& t : threads) t.join();
    for (const auto& e : errors) EXPECT_EQ(e, "");
    const std::string result = ReadAll(target);
    ASSERT_EQ(result.size(), 20u * 4096u);
    // Any thread may commit last, so the test compares every byte with the first instead of
    // expecting a certain letter.
    EXPECT_EQ(result, std::string(result.size(), result[0]));  // one save's bytes, not a mix
    EXPECT_EQ(Names(dir), std::vector<std::string>{"cube.sgy"});
}

#ifndef _WIN32

// The mask drops the file type and keeps the permission, set-id and sticky bits. stat follows
// links, so a link's path gives the mode of the file it leads to.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(ReplacingFile, PermissionsAreKeptAndAWriteProtectedFileIsRefused) {
    TempDir dir;
    const std::string target = dir.Path("private.dtf");
    WriteAll(target, "old");
    // 0664 has a group write bit that a common umask of 022 would strip from a newly created file,
    // so it shows that the old mode is really carried over.
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}, mode_t{0604}}) {
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        WriteFileAtomically(target, "new");
        EXPECT_EQ(ModeOf(target), mode);
    }
    // A new file gets what an ordinary new file gets.
    const mode_t mask = ::umask(022);
    WriteFileAtomically(dir.Path("fresh.dtf"), "x");
    ::umask(mask);
    // An ordinary new file asks for 0666, and 0666 without the bits of 022 is 0644. The umask
    // belongs to the whole process, so it is put back before this check.
    EXPECT_EQ(ModeOf(dir.Path("fresh.dtf")), mode_t{0644});

    // Renaming over a file needs write permission on the folder, not on the file, so the
    // replacement would succeed unless the save itself refused.
    for (const mode_t mode : {mode_t{0444}, mode_t{0400}}) {
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        const std::string message = MessageOf([&] { WriteFileAtomically(target, "replaced"); });
        EXPECT_NE(message.find("write-protected"), std::string::npos) << message;
        EXPECT_NE(message.find(target), std::string::npos) << message;
        EXPECT_EQ(ReadAll(target), "new");
        EXPECT_EQ(ModeOf(target), mode);
    }
    ::chmod(target.c_str(), 0644);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"fresh.dtf", "private.dtf"}));
}

TEST(ReplacingFile, ALinkIsWrittenThroughAndStaysALink) {
    TempDir dir;
    fs::create_directories(dir.Path("real"));
    WriteAll(dir.Path("real/data.btf"), "old");
    ASSERT_EQ(::chmod(dir.Path("real/data.btf").c_str(), 0600), 0);
    // A relative link target counts from the link's own folder, not from the working directory.
    fs::create_symlink("real/data.btf", dir.Path("relative.btf"));
    fs::create_symlink(dir.Path("relative.btf"), dir.Path("chain.btf"));
    // Two links must be followed here. Stopping after the first would replace relative.btf with a
    // regular file.
    WriteFileAtomically(dir.Path("chain.btf"), "through the chain");
    EXPECT_TRUE(fs::is_symlink(dir.Path("chain.btf")));
    EXPECT_TRUE(fs::is_symlink(dir.Path("relative.btf")));
    EXPECT_EQ(ReadAll(dir.Path("real/data.btf")), "through the chain");
    EXPECT_EQ(ModeOf(dir.Path("real/data.btf")), mode_t{0600});
    // A link to a file not there yet makes it where the link points.
    fs::create_symlink("real/new.btf", dir.Path("ahead.btf"));
    // The link's target does not exist yet, so there is no old file whose mode could be kept.
    WriteFileAtomically(dir.Path("ahead.btf"), "made");
    EXPECT_EQ(ReadAll(dir.Path("real/new.btf")), "made");
    EXPECT_TRUE(fs::is_symlink(dir.Path("ahead.btf")));
    // A loop of links is refused with its cause.
    fs::create_symlink("loop2", dir.Path("loop1"));
    fs::create_symlink("loop1", dir.Path("loop2"));
    EXPECT_NE(MessageOf([&] { WriteFileAtomically(dir.Path("loop1"), "x"); }).find("symbolic links"), std::string::npos);
    // A folder is never replaced.
    EXPECT_NE(MessageOf([&] { WriteFileAtomically(dir.Path("real"), "x"); }).find("folder"), std::string::npos);
}

TEST(ReplacingFile, AFolderThatCannotBeWrittenNamesThePermission) {
    // Root bypasses the permission bits, so the refusal would not occur.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    TempDir dir;
    fs::create_directories(dir.Path("locked"));
    WriteAll(dir.Path("locked/a.csv"), "old");
    // Only the folder loses its write permission; a.csv stays writable, so the refusal comes from
    // the folder.
    ASSERT_EQ(::chmod(dir.Path("locked").c_str(), 0555), 0);
    const std::string message = MessageOf([&] { WriteFileAtomically(dir.Path("locked/a.csv"), "new"); });
    ::chmod(dir.Path("locked").c_str(), 0755);
    EXPECT_NE(message.find("permission denied"), std::string::npos) << message;
    EXPECT_EQ(ReadAll(dir.Path("locked/a.csv")), "old");
}

#endif

}  // namespace
}  // namespace calderix
