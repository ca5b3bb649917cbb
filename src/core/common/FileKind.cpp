/*
 * Answers questions about record kinds from one table, read by kind for extension, name and
 * article, and by extension for the kind of a path. The dialog's entry numbers come from the order
 * of kRecordFileKinds instead. The question, answer and pattern texts are put together from these
 * lookups, while SuggestedFileName cleans free text and uses no table.
 */
#include "core/common/FileKind.h"

#include <algorithm>
#include <cctype>

namespace calderix {

namespace {

// The views refer to string literals, so those handed out by the lookups stay valid for the whole
// run.
struct KindRow {
    FileKind kind;
    std::string_view extension, name, article;
};

// One row per kind; every question about a kind is answered from here.
constexpr std::array<KindRow, 6> kRows = {{
    {FileKind::AScan, "dtf", "A-scan", "an"},
    {FileKind::Band, "btf", "band", "a"},
    {FileKind::Configuration, "ctf", "configuration", "a"},
    {FileKind::Map, "mtf", "map", "a"},
    {FileKind::ArraySource, "gtf", "array source", "an"},
    {FileKind::Tomogram, "rtf", "tomogram", "a"},
}};

// Null for FileKind::None, which has no row; the callers turn that into empty text.
const KindRow* RowOf(FileKind kind) {
    for (const auto& r : kRows)
        if (r.kind == kind) return &r;
    return nullptr;
}

// The file-name part: after the last '/' (and '\', so names from the other
// platform split the same way).
std::string_view FileNamePart(std::string_view path) {
    const auto sep = path.find_last_of("/\\");
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

}  // namespace

std::string_view FileKindExtension(FileKind kind) {
    const KindRow* r = RowOf(kind);
    return r ? r->extension : std::string_view{};
}

std::string_view FileKindName(FileKind kind) {
    const KindRow* r = RowOf(kind);
    return r ? r->name : std::string_view{};
}

std::string FileKindWithArticle(FileKind kind) {
    const KindRow* r = RowOf(kind);
    return r ? std::string(r->article) + " " + std::string(r->name) : std::string{};
}

FileKind FileKindOfPath(std::string_view path) {
    const std::string_view name = FileNamePart(path);
    // Only the last dot counts, so "a.dtf.bak" has the extension "bak" and no kind. A name ending
    // in a dot has an empty extension, which matches no row.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return FileKind::None;
    std::string ext(name.substr(dot + 1));
    // The character goes in as unsigned because tolower is undefined for negative values, which
    // bytes of UTF-8 text can be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& r : kRows)
        if (r.extension == ext) return r.kind;
    return FileKind::None;
}

FileKind FileKindOfFilterIndex(int index) {
    if (index < 1 || index > static_cast<int>(kRecordFileKinds.size())) return FileKind::None;
    return kRecordFileKinds[static_cast<std::size_t>(index - 1)];
}

int FilterIndexOfFileKind(FileKind kind) {
    for (std::size_t i = 0; i < kRecordFileKinds.size(); ++i)
        if (kRecordFileKinds[i] == kind) return static_cast<int>(i + 1);
    return 0;
}

std::string KindMismatchQuestion(std::string_view fileName, FileKind named, FileKind chosen) {
    return std::string(FileNamePart(fileName)) + " is " + FileKindWithArticle(named) + " file. Open it as " +
           FileKindWithArticle(named) + " file, as its name says, or as " + FileKindWithArticle(chosen) + " file?";
}

std::array<std::string, 2> KindMismatchAnswers(FileKind named, FileKind chosen) {
    auto answer = [](FileKind k) {
        std::string s = "Open as " + FileKindWithArticle(k);
        return s;
    };
    return {answer(named), answer(chosen)};
}

// Gives "*.dtf *.btf *.ctf *.mtf *.gtf *.rtf", in the order of the dialog's entries.
std::string AllRecordFilesPatterns() {
    std::string out;
    for (FileKind k : kRecordFileKinds) {
        if (!out.empty()) out += ' ';
        out += "*.";
        out += FileKindExtension(k);
    }
    return out;
}

// Joins the parts first and cleans the whole afterwards, so a part that cleans away leaves no
// loose separator: "Band", 3 and "..." join to "Band 3 - ..." and end as "Band 3". A number of
// zero or less is left out.
std::string SuggestedFileName(std::string_view kindText, int number, std::string_view configName) {
    std::string raw(kindText);
    if (number > 0) raw += " " + std::to_string(number);
    if (!configName.empty()) raw += " - " + std::string(configName);
    std::string out;
    for (const char ch : raw) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and pass for
        // control characters.
        const auto c = static_cast<unsigned char>(ch);
        char put = ch;
        if (c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos) put = '_';
        // Skips leading spaces and all but the first of a run. A tab has already become '_' and is
        // kept.
        if (put == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += put;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '.' || out.back() == '-')) out.pop_back();
    while (!out.empty() && out.back() == ' ') out.pop_back();
    std::size_t lead = 0;
    while (lead < out.size() && (out[lead] == '.' || out[lead] == ' ')) ++lead;
    out.erase(0, lead);
    // Text made only of dots and spaces is empty by now, and a file name must not be.
    return out.empty() ? std::string("record") : out;
}

}  // namespace calderix
