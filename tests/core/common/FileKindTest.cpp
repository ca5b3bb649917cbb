// The extension rule and the kind names every open path shares.
#include <gtest/gtest.h>

#include "core/common/FileKind.h"

using namespace calderix;

// The paths are plain strings for which the test creates no files, so the kind must come from the
// text alone. Folders, a leading point and earlier extensions must not sway it: "scan.old.dtf" is
// an A-scan, "archive.dtf.bak" is nothing.
TEST(FileKind, ExtensionNamesTheKindWithoutRegardToCase) {
    const struct {
        const char* path;
        FileKind kind;
    } cases[] = {
        {"scan.dtf", FileKind::AScan},
        {"/data/site 4/Bands.BTF", FileKind::Band},
        {"slots.Ctf", FileKind::Configuration},
        {"plan.mtf", FileKind::Map},
        {"probe.gtf", FileKind::ArraySource},
        {"result.rtf", FileKind::Tomogram},
        {"archive.dtf.bak", FileKind::None},   // the last extension counts
        {"scan.old.dtf", FileKind::AScan},
        {"notes.txt", FileKind::None},
        {"scan", FileKind::None},              // no extension
        {".dtf", FileKind::None},              // a hidden file with no extension
        {"/data/run.dtf/scan", FileKind::None},  // a folder's point is not the file's
        {"C:\\data\\scan.dtf", FileKind::AScan},
        {"scan.", FileKind::None},
    };
    for (const auto& c : cases) EXPECT_EQ(FileKindOfPath(c.path), c.kind) << c.path;
}

TEST(FileKind, EveryKindRoundTripsThroughItsExtensionAndFilterIndex) {
    // Filter indexes count from 1, because 0 is the index of FileKind::None.
    int index = 1;
    for (FileKind k : kRecordFileKinds) {
        // The stem "x" is needed: ".dtf" alone counts as a name with no extension and would give
        // None.
        EXPECT_EQ(FileKindOfPath("x." + std::string(FileKindExtension(k))), k);
        EXPECT_EQ(FilterIndexOfFileKind(k), index);
        EXPECT_EQ(FileKindOfFilterIndex(index), k);
        EXPECT_FALSE(FileKindName(k).empty());
        ++index;
    }
    // The open dialog's order: A-scan, band, configuration, map, source, result.
    EXPECT_EQ(FileKindOfFilterIndex(1), FileKind::AScan);
    EXPECT_EQ(FileKindOfFilterIndex(3), FileKind::Configuration);
    EXPECT_EQ(FileKindOfFilterIndex(6), FileKind::Tomogram);
    // 0 and 7 lie just outside the six valid indexes, so both ends of the range are tested, and a
    // negative index must not reach into the list.
    for (int outside : {0, 7, -1}) EXPECT_EQ(FileKindOfFilterIndex(outside), FileKind::None);
    EXPECT_EQ(FilterIndexOfFileKind(FileKind::None), 0);
    EXPECT_TRUE(FileKindExtension(FileKind::None).empty());
}

TEST(FileKind, MismatchQuestionOffersTheFilesOwnKindFirst) {
    // The second argument is the kind the name says, the third the kind asked for. The folder is
    // left out of the question, and the article goes with each kind: "a band" but "an A-scan".
    EXPECT_EQ(KindMismatchQuestion("/home/u/bands.btf", FileKind::Band, FileKind::AScan),
              "bands.btf is a band file. Open it as a band file, as its name says, or as an A-scan file?");
    EXPECT_EQ(KindMismatchQuestion("tomo1.gtf", FileKind::ArraySource, FileKind::Tomogram),
              "tomo1.gtf is an array source file. Open it as an array source file, as its name says, or as a "
              "tomogram file?");
    // The answers stand in the order of the arguments, as in the question, so element 0 opens the
    // file by its name. The second pair puts the tomogram first to show that the order is not
    // fixed by kind.
    EXPECT_EQ(KindMismatchAnswers(FileKind::ArraySource, FileKind::Tomogram),
              (std::array<std::string, 2>{"Open as an array source", "Open as a tomogram"}));
    EXPECT_EQ(KindMismatchAnswers(FileKind::Tomogram, FileKind::Configuration),
              (std::array<std::string, 2>{"Open as a tomogram", "Open as a configuration"}));
}

TEST(FileKind, AllEntryPatternsCoverEveryKind) {
    const std::string all = AllRecordFilesPatterns();
    EXPECT_EQ(all, "*.dtf *.btf *.ctf *.mtf *.gtf *.rtf");
}

// Number 0 and an empty configuration drop out, the latter with its " - ". Each forbidden
// character becomes one underscore, so the adjacent ?" gives two, while a run of blanks or tabs
// shrinks to one space and blanks at the end go.
TEST(FileKind, SuggestedNameIsAPlainFileNameOfKindNumberAndConfiguration) {
    const struct {
        const char* kind;
        int number;
        const char* config;
        const char* want;
    } cases[] = {
        {"Band", 3, "Bridge deck", "Band 3 - Bridge deck"},
        {"Band", 3, "", "Band 3"},
        {"Array combination", 0, "Wall", "Array combination - Wall"},
        {"Map", 2, "../../etc/passwd", "Map 2 - .._.._etc_passwd"},  // never a path
        {"A-scan", 1, "a:b*c?\"d<e>f|g\\h", "A-scan 1 - a_b_c__d_e_f_g_h"},
        {"A-scan", 1, "tab\there  and   spaces  ", "A-scan 1 - tab_here and spaces"},
        {"", 0, "...", "record"},  // nothing left: a name all the same
        {"Полоса", 4, "Мост", "Полоса 4 - Мост"},  // UTF-8 kept as it is
    };
    for (const auto& c : cases) EXPECT_EQ(SuggestedFileName(c.kind, c.number, c.config), c.want) << c.config;
}
