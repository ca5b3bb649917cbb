/*
 * Writes a volume as a VTK XML image file and reads such files back. The writer builds the XML
 * header with pugixml, cuts off its closing tag and adds a raw block by hand: a 64-bit byte count,
 * then the voxels as little-endian floats. The reader runs the other way: it parses the XML ahead
 * of the block, checks every property it relies on, compares the announced byte count with the
 * grid, and then allocates and decodes the voxels. Saving and loading by file name go chunk by
 * chunk, while the in-memory pair handles the whole file as one string. A file the reader cannot
 * accept ends in a FileError that gives the reason.
 */
#include "core/volume/VolumeFile.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "core/common/Errors.h"
#include "core/common/NativeFile.h"
#include "core/common/TextFile.h"

namespace calderix {

namespace {

// Version of the field-data layout below: 2 adds the coherence weighting to
// the parameters and marks empty voxels as NaN; version 1 files read as
// unweighted.
constexpr int kVolumeFileVersion = 2;
// The writer and ParseHeader both look arrays up by these names, so changing one makes volumes
// already saved unreadable.
constexpr const char* kMarkerName = "CalderixVolume";
constexpr const char* kParametersName = "ReconstructionParameters";
constexpr const char* kPositionsName = "SourcePositions";
constexpr const char* kFilesName = "SourceFiles";
constexpr const char* kScalarsName = "Amplitude";
// The order of the parameters is part of the format: VolumeFileHeader writes the values in this
// order and ParseHeader takes them by index, p[0] to p[6].
constexpr int kParameterCount = 7;
constexpr const char* kParameterNames[kParameterCount] = {"LongitWaveVelocity", "TransvWaveVelocity", "WaveType",
                                                          "Measure",            "BaseLength",         "SAFTDelay",
                                                          "CoherenceWeighting"};
// The XML before the voxels holds the parameters and the source list; more
// than this is no volume of ours.
constexpr std::size_t kMaxVolumeHeaderBytes = std::size_t{256} << 20;
// Closes by hand the two elements still open after the voxel block. The readers stop after the
// last voxel and do not check it.
constexpr const char* kTrailer = "\n  </AppendedData>\n</VTKFile>\n";
// Voxels are converted and written, or read, this many at a time.
constexpr std::size_t kVoxelChunk = std::size_t{1} << 18;

// The byte conversions below copy exactly 4 bytes per voxel, and the block's byte count is formed
// with sizeof(float).
static_assert(sizeof(float) == 4);

// Little-endian bytes of n voxels into out, and back.
void VoxelBytes(const float* v, std::size_t n, char* out) {
    // Shifting the bit pattern instead of copying memory gives the same bytes on a host of either
    // byte order, and NaN voxels keep their bits. For example 1.0f is 0x3F800000 and becomes 00 00
    // 80 3F.
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t u;
        std::memcpy(&u, &v[i], 4);
        out[4 * i] = static_cast<char>(u & 0xFF);
        out[4 * i + 1] = static_cast<char>((u >> 8) & 0xFF);
        out[4 * i + 2] = static_cast<char>((u >> 16) & 0xFF);
        out[4 * i + 3] = static_cast<char>(u >> 24);
    }
}
void VoxelsOf(const unsigned char* src, std::size_t n, float* v) {
    for (std::size_t i = 0; i < n; ++i) {
        // The source bytes have to be unsigned: a signed 0x80 would be sign-extended and set the
        // higher bits of u.
        const std::uint32_t u = src[4 * i] | (std::uint32_t{src[4 * i + 1]} << 8) | (std::uint32_t{src[4 * i + 2]} << 16) |
                                (std::uint32_t{src[4 * i + 3]} << 24);
        std::memcpy(&v[i], &u, 4);
    }
}

// The shortest text that from_chars turns back into the same double, whatever the locale. It takes
// at most 24 characters, so the 32-byte buffer cannot run out and r.ec needs no check.
std::string Number(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string Numbers(std::initializer_list<double> vs) {
    std::string s;
    for (double v : vs) {
        if (!s.empty()) s += ' ';
        s += Number(v);
    }
    return s;
}

// Being noreturn, it lets callers go on after a failed check without a return of their own.
[[noreturn]] void Refuse(const std::string& fileName, const std::string& why) {
    throw FileError(fileName, kNotCalderixVolume + why);
}

// Whitespace-separated numbers of an attribute or a text.
template <class T>
bool ParseList(std::string_view text, std::vector<T>& out, std::size_t limit) {
    // An empty text succeeds with an empty list, so callers also check the count they need. With a
    // limit of 6, "0 9 0" returns true with three values, and a seventh number returns false.
    out.clear();
    const char* p = text.data();
    const char* end = p + text.size();
    while (true) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
        if (p == end) return true;
        if (out.size() >= limit) return false;
        T v{};
        auto r = std::from_chars(p, end, v);
        // A number must end at whitespace or at the end of the text. This refuses "1.5" in a list
        // of integers, where from_chars stops at the point, instead of reading it as 1.
        if (r.ec != std::errc() || (r.ptr < end && *r.ptr != ' ' && *r.ptr != '\n' && *r.ptr != '\r' && *r.ptr != '\t'))
            return false;
        // from_chars accepts "inf" and "nan", which would pass on into the origin and other
        // positions.
        if constexpr (std::is_floating_point_v<T>)
            if (!std::isfinite(v)) return false;
        out.push_back(v);
        p = r.ptr;
    }
}

// When no array has the name, the null node returned reads as empty text in pugixml. ParseList
// then gives an empty list and the caller's count check refuses the file, so no separate null test
// is needed there.
pugi::xml_node FindArray(pugi::xml_node parent, const char* name) {
    for (pugi::xml_node a : parent.children("DataArray"))
        if (std::strcmp(a.attribute("Name").value(), name) == 0) return a;
    return {};
}

void AddAsciiArray(pugi::xml_node parent, const char* type, const char* name, int components, std::size_t tuples,
                   const std::string& text) {
    pugi::xml_node a = parent.append_child("DataArray");
    a.append_attribute("type") = type;
    a.append_attribute("Name") = name;
    // VTK takes a missing NumberOfComponents as 1, so the attribute is written just for tuples of
    // several values.
    if (components > 1) a.append_attribute("NumberOfComponents") = components;
    a.append_attribute("NumberOfTuples") = static_cast<unsigned long long>(tuples);
    a.append_attribute("format") = "ascii";
    a.text().set(text.c_str());
}

}  // namespace

// Returns everything up to and including the block's byte count, so the voxel bytes must follow at
// once. The count comes from v.voxels and the extent from nx, ny and nz: the two must agree, or
// ParseHeader refuses the file.
std::string VolumeFileHeader(const TomographyVolume& v) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("VTKFile");
    root.append_attribute("type") = "ImageData";
    root.append_attribute("version") = "1.0";
    root.append_attribute("byte_order") = "LittleEndian";
    root.append_attribute("header_type") = "UInt64";
    pugi::xml_node image = root.append_child("ImageData");
    // VTK extents name the last index, not the count: 101 voxels along x give "0 100", and
    // ParseHeader adds the 1 back.
    const std::string extent = "0 " + std::to_string(v.nx - 1) + " 0 " + std::to_string(v.ny - 1) + " 0 " +
                               std::to_string(v.nz - 1);
    image.append_attribute("WholeExtent") = extent.c_str();
    image.append_attribute("Origin") = Numbers({v.originX, v.originY, v.originZ}).c_str();
    image.append_attribute("Spacing") = Numbers({v.step, v.step, v.step}).c_str();
    image.append_attribute("Direction") = "1 0 0 0 1 0 0 0 1";

    pugi::xml_node field = image.append_child("FieldData");
    AddAsciiArray(field, "Int32", kMarkerName, 1, 1, std::to_string(kVolumeFileVersion));
    const VolumeParameters& p = v.parameters;
    AddAsciiArray(field, "Float64", kParametersName, kParameterCount, 1,
                  Numbers({double(p.LongitWaveVelocity), double(p.TransvWaveVelocity), double(p.WaveType),
                           double(p.Measure), double(p.BaseLength), double(p.SAFTDelay), double(p.Weighting)}));
    pugi::xml_node params = FindArray(field, kParametersName);
    // Labels for programs that show field data; ParseHeader goes by position and does not read
    // them.
    for (int i = 0; i < kParameterCount; ++i)
        params.append_attribute(("ComponentName" + std::to_string(i)).c_str()) = kParameterNames[i];
    // A volume without sources gets neither array, which ParseHeader reads as an empty source
    // list.
    if (!v.sources.empty()) {
        std::string positions, names;
        // Positions and names are matched by order alone. Two sources, "a1" and one without a
        // file, give the names "97 49 0 0": the last 0 is the empty name, which keeps its place.
        // The codes are taken as unsigned char so that bytes above 127 come out as 128 to 255, the
        // range the reader accepts.
        for (const auto& s : v.sources) {
            if (!positions.empty()) positions += ' ';
            positions += Numbers({s.x, s.y});
            // A string array in ascii form: the character codes of each
            // string, each string ended by a 0.
            for (unsigned char ch : s.file) names += std::to_string(ch) + ' ';
            names += "0 ";
        }
        // Drops the space after the last 0. There is at least one source here, so the string is
        // not empty.
        names.pop_back();
        AddAsciiArray(field, "Float64", kPositionsName, 2, v.sources.size(), positions);
        AddAsciiArray(field, "String", kFilesName, 1, v.sources.size(), names);
    }

    pugi::xml_node piece = image.append_child("Piece");
    piece.append_attribute("Extent") = extent.c_str();
    pugi::xml_node points = piece.append_child("PointData");
    points.append_attribute("Scalars") = kScalarsName;
    pugi::xml_node data = points.append_child("DataArray");
    data.append_attribute("type") = "Float32";
    data.append_attribute("Name") = kScalarsName;
    data.append_attribute("format") = "appended";
    // The voxels are the one appended array, so they start at offset 0; ParseHeader accepts no
    // other offset.
    data.append_attribute("offset") = 0;
    piece.append_child("CellData");

    std::ostringstream xml;
    doc.save(xml, "  ", pugi::format_default, pugi::encoding_utf8);
    std::string out = xml.str();
    // The appended block cannot be XML text: it goes in by hand before the
    // closing tag, as VTK writes it ("_", the byte count, the raw floats).
    const std::size_t close = out.rfind("</VTKFile>");
    // The closing tag removed here comes back with kTrailer after the voxels.
    out.resize(close);
    out += "  <AppendedData encoding=\"raw\">\n   _";
    // The count is 64 bits wide to match header_type UInt64 and goes out lowest byte first: 10
    // voxels are 40 bytes, written as 28 followed by seven zero bytes.
    const std::uint64_t bytes = static_cast<std::uint64_t>(v.voxels.size()) * sizeof(float);
    for (int i = 0; i < 8; ++i) out += static_cast<char>((bytes >> (8 * i)) & 0xFF);
    return out;
}

// Joins the same three parts as SaveVolumeFile, in the same order, but needs memory for a second
// copy of the voxels.
std::string VolumeFileBytes(const TomographyVolume& v) {
    std::string out = VolumeFileHeader(v);
    const std::size_t at = out.size();
    out.resize(at + v.voxels.size() * sizeof(float));
    VoxelBytes(v.voxels.data(), v.voxels.size(), out.data() + at);
    out += kTrailer;
    return out;
}

// Looks for a source in up to three places and returns the first regular file, or an empty string.
// For "scans/a.gtf" named in /data/v.vti these are /data/scans/a.gtf, then scans/a.gtf from the
// current directory, then /data/a.gtf. The last finds sources that were moved next to the volume.
std::string FindVolumeSource(const std::string& named, const std::string& volumeFile) {
    namespace fs = std::filesystem;
    if (named.empty()) return {};
    const fs::path name(named), beside = fs::path(volumeFile).parent_path();
    std::vector<fs::path> tries;
    if (name.is_relative() && !beside.empty()) tries.push_back(beside / name);
    tries.push_back(name);
    if (name.has_filename()) tries.push_back(beside / name.filename());
    for (const fs::path& p : tries) {
        // With an error code, a path that cannot be examined counts as not found and the search
        // goes on, where the other overload would throw.
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

void SaveVolumeFile(const TomographyVolume& v, const std::string& fileName) {
    // Streamed: the header, the voxels a chunk at a time, the trailer; the
    // file is never held in memory beside the volume.
    TextFileWriter w(fileName);
    w.Raw(VolumeFileHeader(v));
    std::vector<char> chunk(kVoxelChunk * sizeof(float));
    // A chunk is 262144 voxels, or 1 MiB, and the last one may be shorter: 600000 voxels go out as
    // 262144, 262144 and 75712.
    for (std::size_t i = 0; i < v.voxels.size(); i += kVoxelChunk) {
        const std::size_t n = std::min(kVoxelChunk, v.voxels.size() - i);
        VoxelBytes(v.voxels.data() + i, n, chunk.data());
        w.Raw(std::string_view(chunk.data(), n * sizeof(float)));
    }
    w.Raw(kTrailer);
    // Reached only when none of the writes above has thrown.
    w.Commit();
}

namespace {

// Everything of the file up to the voxel block: the volume without its
// voxels, the number of voxel bytes the block announces, and where the
// block starts in `bytes` (which must hold at least the whole header).
TomographyVolume ParseHeader(std::string_view bytes, const std::string& fileName, std::size_t& blockStart);

}  // namespace

namespace {

// The returned volume has its grid, parameters and sources but no voxels; the caller allocates
// them. Each failed check throws through Refuse, so code further down may rely on the checks
// before it.
TomographyVolume ParseHeader(std::string_view bytes, const std::string& fileName, std::size_t& blockStart) {
    const std::size_t appended = bytes.find("<AppendedData");
    if (appended == std::string_view::npos) {
        if (bytes.find("<VTKFile") == std::string_view::npos) Refuse(fileName, "not a VTK XML file");
        Refuse(fileName, "no raw appended data (inline or base64 arrays are not read)");
    }
    // The raw block is not XML, so just the text before it goes to the parser, with the root's
    // closing tag put back to make it well formed.
    std::string head(bytes.substr(0, appended));
    head += "</VTKFile>";
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(head.data(), head.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) Refuse(fileName, std::string("not a VTK XML file (") + parsed.description() + ")");
    const pugi::xml_node root = doc.child("VTKFile");
    if (!root) Refuse(fileName, "not a VTK XML file");
    const std::string type = root.attribute("type").value();
    if (type != "ImageData") Refuse(fileName, "a " + (type.empty() ? std::string("typeless") : type) + " file, not image data");
    if (root.attribute("compressor")) Refuse(fileName, "compressed data");
    if (std::string(root.attribute("byte_order").value()) != "LittleEndian") Refuse(fileName, "big-endian data");
    if (std::string(root.attribute("header_type").value()) != "UInt64") Refuse(fileName, "32-bit block headers");
    const pugi::xml_node image = root.child("ImageData");
    if (!image) Refuse(fileName, "no image data");

    // The count is tested before any element is used, because ParseList also accepts shorter
    // lists.
    std::vector<long long> extent;
    if (!ParseList(image.attribute("WholeExtent").value(), extent, 6) || extent.size() != 6 || extent[0] != 0 ||
        extent[2] != 0 || extent[4] != 0)
        Refuse(fileName, "an image extent that does not start at 0");
    // The upper bound of 2^30 keeps the voxel counts, one larger than these indices, within an int
    // for the casts at the end.
    for (long long e : extent)
        if (e < 0 || e > (1LL << 30)) Refuse(fileName, "an image extent out of range");
    std::vector<double> origin, spacing;
    if (!ParseList(image.attribute("Origin").value(), origin, 3) || origin.size() != 3)
        Refuse(fileName, "no origin");
    // A volume has a single step, so the three spacings must be equal. Exact comparison works for
    // our own files because the writer puts out the same number three times.
    if (!ParseList(image.attribute("Spacing").value(), spacing, 3) || spacing.size() != 3 || !(spacing[0] > 0) ||
        spacing[1] != spacing[0] || spacing[2] != spacing[0])
        Refuse(fileName, "voxels that are not cubes");
    // A missing Direction means an unrotated image and is accepted.
    if (auto d = image.attribute("Direction")) {
        std::vector<double> dir;
        if (!ParseList(d.value(), dir, 9) || dir != std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1})
            Refuse(fileName, "a rotated image");
    }
    const long long nx = extent[1] + 1, ny = extent[3] + 1, nz = extent[5] + 1;
    if (nx <= 0 || ny <= 0 || nz <= 0) Refuse(fileName, "an empty image");

    const pugi::xml_node field = image.child("FieldData");
    std::vector<int> marker;
    if (!ParseList(FindArray(field, kMarkerName).text().get(), marker, 1) || marker.size() != 1)
        Refuse(fileName, "no Calderix field data");
    if (marker[0] < 1 || marker[0] > kVolumeFileVersion)
        Refuse(fileName, "a volume of format version " + std::to_string(marker[0]) + " (this program reads versions 1 to " +
                             std::to_string(kVolumeFileVersion) + ")");

    TomographyVolume v;
    std::vector<double> p;
    // Serves as both the limit and the exact count: version 1 must have six values and version 2
    // seven.
    const std::size_t parameters = marker[0] == 1 ? 6 : kParameterCount;
    if (!ParseList(FindArray(field, kParametersName).text().get(), p, parameters) || p.size() != parameters)
        Refuse(fileName, "no reconstruction parameters");
    if (p.size() == 6) p.push_back(0);  // version 1: no weighting
    // Demands whole numbers as well as the range, so the casts below lose nothing: a velocity of
    // 4000.5 is refused, not cut to 4000.
    auto inRange = [](double x, double lo, double hi) { return x >= lo && x <= hi && x == std::floor(x); };
    if (!inRange(p[0], 0, 65535) || !inRange(p[1], 0, 65535) || !inRange(p[2], 0, 2) || !inRange(p[3], 0, 1) ||
        !inRange(p[4], 1, 200) || !inRange(p[5], 0, 65535) || !inRange(p[6], 0, 2))
        Refuse(fileName, "reconstruction parameters out of range");
    v.parameters.LongitWaveVelocity = static_cast<std::uint16_t>(p[0]);
    v.parameters.TransvWaveVelocity = static_cast<std::uint16_t>(p[1]);
    v.parameters.WaveType = static_cast<std::uint8_t>(p[2]);
    v.parameters.Measure = static_cast<std::uint8_t>(p[3]);
    v.parameters.BaseLength = static_cast<std::uint8_t>(p[4]);
    v.parameters.SAFTDelay = static_cast<std::uint16_t>(p[5]);
    v.parameters.Weighting = CoherenceWeightingOf(static_cast<int>(p[6]));

    const pugi::xml_node positions = FindArray(field, kPositionsName), files = FindArray(field, kFilesName);
    // One array without the other is caught by the counts: without the files n is 0 and any
    // position is too many, and without the positions none are there for n sources.
    if (positions || files) {
        const std::size_t n = files.attribute("NumberOfTuples").as_ullong();
        constexpr std::size_t kMaxSources = 100000;
        std::vector<double> xy;
        std::vector<int> codes;
        // Testing n first keeps a huge NumberOfTuples out of the product 2 * n.
        if (n > kMaxSources || !ParseList(positions.text().get(), xy, 2 * kMaxSources) || xy.size() != 2 * n ||
            !ParseList(files.text().get(), codes, std::size_t{1} << 24))
            Refuse(fileName, "damaged source list");
        std::string name;
        for (int c : codes) {
            if (c < 0 || c > 255) Refuse(fileName, "damaged source list");
            if (c == 0) {
                // Must come before the push: it keeps the index into xy below 2 * n when the text
                // holds more terminators than sources.
                if (v.sources.size() == n) Refuse(fileName, "damaged source list");
                v.sources.push_back({name, xy[2 * v.sources.size()], xy[2 * v.sources.size() + 1]});
                name.clear();
            } else {
                name += static_cast<char>(c);
            }
        }
        // Too few names, or a last name without its terminating 0, also count as damage.
        if (v.sources.size() != n || !name.empty()) Refuse(fileName, "damaged source list");
    }

    const pugi::xml_node pieces = image.child("Piece");
    if (!pieces || pieces.next_sibling("Piece")) Refuse(fileName, "not one piece");
    std::vector<long long> pieceExtent;
    if (!ParseList(pieces.attribute("Extent").value(), pieceExtent, 6) || pieceExtent != extent)
        Refuse(fileName, "a piece that is not the whole image");
    const pugi::xml_node data = FindArray(pieces.child("PointData"), kScalarsName);
    if (!data) Refuse(fileName, std::string("no point array \"") + kScalarsName + "\"");
    const std::string scalarType = data.attribute("type").value();
    if (scalarType != "Float32") Refuse(fileName, "voxels of type " + scalarType + ", not Float32");
    // A missing attribute means one component.
    if (data.attribute("NumberOfComponents") && data.attribute("NumberOfComponents").as_int() != 1)
        Refuse(fileName, "voxels of more than one component");
    // The default of -1 makes a missing offset fail the test, where 0 would let it pass.
    if (std::string(data.attribute("format").value()) != "appended" || data.attribute("offset").as_llong(-1) != 0)
        Refuse(fileName, "voxels not at the start of the appended data");

    // The size is known now: refuse a volume too large before reading on.
    const std::size_t need = CheckVolumeSize(nx, ny, nz);

    // <AppendedData encoding="raw">, spaces, "_", then the block.
    const std::size_t tagEnd = bytes.find('>', appended);
    if (tagEnd == std::string_view::npos) Refuse(fileName, "damaged appended data");
    const std::string tag(bytes.substr(appended, tagEnd - appended));
    if (tag.find("encoding=\"raw\"") == std::string::npos) Refuse(fileName, "appended data that is not raw binary");
    std::size_t at = tagEnd + 1;
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t')) ++at;
    if (at >= bytes.size() || bytes[at] != '_') Refuse(fileName, "damaged appended data");
    ++at;
    if (bytes.size() - at < 8) Refuse(fileName, "appended data cut short");
    std::uint64_t count = 0;
    // The cast to unsigned char comes before the widening so that a byte above 127 does not spread
    // its sign over the higher bits.
    for (int i = 0; i < 8; ++i) count |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    at += 8;
    // The block must fit the grid exactly: 3 x 2 x 2 voxels need a count of 48.
    if (count != need) Refuse(fileName, "a voxel block of " + std::to_string(count) + " bytes for " + std::to_string(nx) +
                                            " x " + std::to_string(ny) + " x " + std::to_string(nz) + " voxels");
    v.step = spacing[0];
    v.originX = origin[0];
    v.originY = origin[1];
    v.originZ = origin[2];
    v.nx = static_cast<int>(nx);
    v.ny = static_cast<int>(ny);
    v.nz = static_cast<int>(nz);
    blockStart = at;
    return v;
}

// The end of the header in the first bytes of a file: the position just
// past the block's 8-byte count, or npos while more bytes are needed.
std::size_t HeaderEnd(std::string_view bytes) {
    // Finds the end by text search alone, without judging the content, which is left to
    // ParseHeader. The 9 is the underscore and the 8 count bytes: with the underscore at 2000, at
    // least 2009 bytes must be there.
    const std::size_t appended = bytes.find("<AppendedData");
    if (appended == std::string_view::npos) return std::string_view::npos;
    const std::size_t underscore = bytes.find('_', appended);
    if (underscore == std::string_view::npos || bytes.size() < underscore + 9) return std::string_view::npos;
    return underscore + 9;
}

}  // namespace

TomographyVolume ParseVolumeFile(std::string_view bytes, const std::string& fileName) {
    std::size_t at = 0;
    TomographyVolume v = ParseHeader(bytes, fileName, at);
    const std::size_t need = CheckVolumeSize(v.nx, v.ny, v.nz);
    // Bytes beyond the voxels, such as the trailer, are allowed and ignored. The test comes before
    // Allocate, so a truncated file costs no voxel memory.
    if (bytes.size() - at < need) Refuse(fileName, "voxel data cut short");
    v.Allocate(v.nx, v.ny, v.nz);
    VoxelsOf(reinterpret_cast<const unsigned char*>(bytes.data() + at), v.voxels.size(), v.voxels.data());
    return v;
}

TomographyVolume LoadVolumeFile(const std::string& fileName) {
    // The header first, read until its end shows; then the voxel block
    // straight into the volume's own array, a chunk at a time.
    std::uint64_t size = 0;
    const int fd = OpenRegularFile(fileName, size);
    // Closes the descriptor on every way out, including the exceptions thrown by Refuse,
    // ParseHeader and Allocate.
    struct Closer {
        int fd;
        ~Closer() { native::Close(fd); }
    } closer{fd};
    auto readSome = [&](void* to, std::size_t n) {
        const long long got = native::ReadSome(fd, to, n);
        // A negative result is an error and throws; 0 is the end of the file, which each caller
        // handles itself.
        if (got < 0) throw FileError(fileName, "Read error (" + native::ErrorText(errno) + ")");
        return static_cast<std::size_t>(got);
    };
    std::string head;
    std::size_t end = std::string::npos;
    char buf[65536];
    while ((end = HeaderEnd(head)) == std::string::npos) {
        if (head.size() > kMaxVolumeHeaderBytes) Refuse(fileName, "no voxel block within its first 256 MB");
        const std::size_t n = readSome(buf, sizeof buf);
        // At the end of the file the loop stops without a header, and ParseHeader below reports
        // what is wrong.
        if (n == 0) break;
        head.append(buf, n);
    }
    std::size_t at = 0;
    TomographyVolume v = ParseHeader(head, fileName, at);  // refuses a file without a whole header
    const std::size_t need = CheckVolumeSize(v.nx, v.ny, v.nz);
    // The first comparison guards the second: with size below at, the unsigned difference would
    // wrap to a huge number.
    if (size < at || size - at < need) Refuse(fileName, "voxel data cut short");
    v.Allocate(v.nx, v.ny, v.nz);
    // The bytes of the block already read, then the rest.
    const std::size_t inHead = std::min(head.size() - at, need);
    // The last read may end in the middle of a voxel. With 65536 bytes read and the block starting
    // at 2001, 63535 bytes are in hand: 15883 whole voxels and 3 bytes carried over.
    std::size_t done = inHead / 4;
    VoxelsOf(reinterpret_cast<const unsigned char*>(head.data() + at), done, v.voxels.data());
    std::vector<unsigned char> chunk(kVoxelChunk * 4);
    std::size_t carried = inHead % 4;
    // The bytes of the split voxel go to the front of the chunk, where the next read completes
    // them. This must happen before head is emptied.
    std::memcpy(chunk.data(), head.data() + at + done * 4, carried);
    head = {};
    while (done < v.voxels.size()) {
        // The remaining bytes include the carried ones, which are already in the chunk: 10 voxels
        // left with 3 bytes carried ask for 37. The limit keeps the trailer from being read as
        // voxels, and as carried is at most 3, want is never 0.
        const std::size_t want = std::min(chunk.size(), (v.voxels.size() - done) * 4) - carried;
        const std::size_t n = readSome(chunk.data() + carried, want);
        // The file may have become shorter since its size was taken; without this test the loop
        // would not end.
        if (n == 0) Refuse(fileName, "voxel data cut short");
        // A read may return fewer bytes than asked for, so whole voxels are decoded and up to 3
        // bytes wait for the next round.
        const std::size_t have = carried + n, whole = have / 4;
        VoxelsOf(chunk.data(), whole, v.voxels.data() + done);
        done += whole;
        carried = have % 4;
        // When fewer than 4 bytes are in hand, whole is 0 and source and target are the same
        // place, which memmove allows and memcpy does not.
        std::memmove(chunk.data(), chunk.data() + whole * 4, carried);
    }
    return v;
}

}  // namespace calderix
