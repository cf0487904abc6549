// The workspace's JSON: written member by member in a fixed order, read with
// every member checked, so that a broken file is refused with its reason
// rather than half taken.
#include "core/workspace/workspace.h"

#include <nlohmann/json.hpp>

#include "core/io/block_reader.h"
#include "core/io/platform.h"
#include "core/io/results_file_writer.h"
#include "core/workspace/workspace_paths.h"

namespace quarnel {
namespace {

using Json = nlohmann::ordered_json;

// The largest workspace read: thousands of snapshots take a few hundred KiB.
constexpr std::uint64_t kMaxWorkspaceBytes = 64u << 20;

// A value outside the enum is written as "le".
std::string_view OrdersName(ByteOrders orders)
{
    switch (orders) {
    case ByteOrders::Little: return "le";
    case ByteOrders::Big: return "be";
    case ByteOrders::Both: return "both";
    }
    return "le";
}

// A one-type search is named through ValueTypeName, and ReadSearch must get that name back through
// ParseValueType.
std::string TypeName(const WorkspaceSearch& search)
{
    switch (search.subject) {
    case TrackSubject::EveryType: return "any";
    case TrackSubject::Text: return "text";
    case TrackSubject::OneType: break;
    }
    return std::string(ValueTypeName(search.type));
}

// A refusal on the way through the members, carried out by exception only
// within this file.
struct Refusal {
    WorkspaceFault fault;
    std::string detail;
};

enum class Kind { String, Unsigned, Boolean, Object, Array };

// Unsigned matches only numbers that nlohmann parsed as unsigned integers, so -1 or 1.5 is
// refused.
bool IsKind(const Json& value, Kind kind)
{
    switch (kind) {
    case Kind::String: return value.is_string();
    case Kind::Unsigned: return value.is_number_unsigned();
    case Kind::Boolean: return value.is_boolean();
    case Kind::Object: return value.is_object();
    case Kind::Array: return value.is_array();
    }
    return false;
}

// The member `name` of `object`, refused when missing or of another kind;
// `where` names the object in the refusal ("search.").
const Json& Member(const Json& object, const char* name, Kind kind, const std::string& where)
{
    // For example, where "search." and name "type" give the detail "search.type". A member of the
    // wrong kind is refused as MissingField, the same as an absent one.
    const auto found = object.find(name);
    if (found == object.end() || !IsKind(*found, kind))
        throw Refusal{WorkspaceFault::MissingField, where + name};
    return *found;
}

std::string Text(const Json& object, const char* name, const std::string& where)
{
    return Member(object, name, Kind::String, where).get<std::string>();
}

std::uint64_t Count(const Json& object, const char* name, const std::string& where)
{
    return Member(object, name, Kind::Unsigned, where).get<std::uint64_t>();
}

// An optional text member: absent is empty; present, it must be a text.
std::string OptionalText(const Json& object, const char* name, const std::string& where)
{
    // If the member is present but not a text, it is refused through Text.
    return object.contains(name) ? Text(object, name, where) : std::string();
}

bool IsDigest(const std::string& text)
{
    // Only lowercase digits pass, so a digest written in capitals is refused.
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

WorkspaceSearch ReadSearch(const Json& json)
{
    const std::string where = "search.";
    WorkspaceSearch search;
    const std::string type = Text(json, "type", where);
    // The type is read before byteOrder because "both" is accepted only for an "any" search. A
    // named value type leaves subject at its default, OneType.
    if (type == "any") {
        search.subject = TrackSubject::EveryType;
    } else if (type == "text") {
        search.subject = TrackSubject::Text;
    } else if (const std::optional<ValueType> one = ParseValueType(type)) {
        search.type = *one;
    } else {
        throw Refusal{WorkspaceFault::BadValue, "search.type: " + type};
    }
    const std::string orders = Text(json, "byteOrder", where);
    if (orders == "le") {
        search.orders = ByteOrders::Little;
    } else if (orders == "be") {
        search.orders = ByteOrders::Big;
    } else if (orders == "both" && search.subject == TrackSubject::EveryType) {
        search.orders = ByteOrders::Both;
    } else {
        throw Refusal{WorkspaceFault::BadValue, "search.byteOrder: " + orders};
    }
    const std::string encoding = Text(json, "encoding", where);
    const std::optional<TextEncoding> read = ParseTextEncoding(encoding);
    if (!read) throw Refusal{WorkspaceFault::BadValue, "search.encoding: " + encoding};
    search.encoding = *read;
    // When several members are wrong, the order here decides which refusal is reported: type,
    // byteOrder, encoding, then aligned.
    search.aligned = Member(json, "aligned", Kind::Boolean, where).get<bool>();
    return search;
}

WorkspaceSnapshot ReadSnapshot(const Json& json, std::size_t index, const std::string& folder)
{
    // This gives details such as "snapshots[2].size".
    const std::string where = "snapshots[" + std::to_string(index) + "].";
    // A non-object entry is refused with its index and no trailing dot.
    if (!json.is_object())
        throw Refusal{WorkspaceFault::MissingField, "snapshots[" + std::to_string(index) + "]"};
    WorkspaceSnapshot snapshot;
    const std::string stored = Text(json, "path", where);
    // An empty path, or a relative one that leads out of the folder, is refused as EscapingPath.
    const std::optional<std::string> path = ResolvedPath(stored, folder);
    if (!path) throw Refusal{WorkspaceFault::EscapingPath, where + "path: " + stored};
    snapshot.path = *path;
    snapshot.size = Count(json, "size", where);
    snapshot.sha256 = Text(json, "sha256", where);
    // Empty: a snapshot whose file could not be read when it was saved.
    if (!snapshot.sha256.empty() && !IsDigest(snapshot.sha256))
        throw Refusal{WorkspaceFault::BadValue, where + "sha256"};
    // Time, label and note may be absent and then read as empty, but condition is required.
    snapshot.time = OptionalText(json, "time", where);
    snapshot.label = OptionalText(json, "label", where);
    snapshot.note = OptionalText(json, "note", where);
    snapshot.condition = Text(json, "condition", where);
    return snapshot;
}

Workspace ReadWorkspace(const Json& json, const std::string& folder)
{
    // contains is checked before the const operator[], because nlohmann does not allow a missing
    // key to be read that way. A non-object, or any other format, is NotJson.
    if (!json.is_object() || !json.contains("format") || json["format"] != kWorkspaceFormat)
        throw Refusal{WorkspaceFault::NotJson, "not a workspace"};
    // An absent version reads as null, which fails the unsigned test, so it is refused as
    // MissingField just as 0 is.
    const Json& version = json.contains("version") ? json["version"] : Json();
    if (!version.is_number_unsigned() || version.get<std::uint64_t>() == 0)
        throw Refusal{WorkspaceFault::MissingField, "version"};
    // For example, with kWorkspaceVersion 1, a version of 2 is refused as NewerVersion with the
    // detail "2".
    if (version.get<std::uint64_t>() > static_cast<std::uint64_t>(kWorkspaceVersion))
        throw Refusal{WorkspaceFault::NewerVersion, std::to_string(version.get<std::uint64_t>())};

    Workspace workspace;
    // An empty where gives bare member names, such as "search" or "snapshots", as details.
    workspace.search = ReadSearch(Member(json, "search", Kind::Object, ""));
    const Json& snapshots = Member(json, "snapshots", Kind::Array, "");
    for (std::size_t i = 0; i < snapshots.size(); ++i)
        workspace.snapshots.push_back(ReadSnapshot(snapshots[i], i, folder));

    // An absent or null narrowing leaves none. If its counts are not one per snapshot, it is
    // dropped rather than refused, but its members must still be well formed.
    if (json.contains("narrowing") && !json["narrowing"].is_null()) {
        const Json& narrowing = Member(json, "narrowing", Kind::Object, "");
        WorkspaceNarrowing read;
        read.searched = Count(narrowing, "searched", "narrowing.");
        for (const Json& count : Member(narrowing, "counts", Kind::Array, "narrowing.")) {
            if (!count.is_number_unsigned()) throw Refusal{WorkspaceFault::BadValue, "narrowing.counts"};
            read.counts.push_back(count.get<std::uint64_t>());
        }
        // Counts of other snapshots than those listed mean nothing.
        if (read.counts.size() == workspace.snapshots.size()) workspace.narrowing = std::move(read);
    }
    // Both paths are resolved before either is checked, so the file's refusal is reported first.
    if (json.contains("watch") && !json["watch"].is_null()) {
        const Json& watch = Member(json, "watch", Kind::Object, "");
        WorkspaceWatch read;
        const std::string file = Text(watch, "file", "watch.");
        const std::string into = Text(watch, "folder", "watch.");
        const std::optional<std::string> filePath = ResolvedPath(file, folder);
        const std::optional<std::string> folderPath = ResolvedPath(into, folder);
        if (!filePath) throw Refusal{WorkspaceFault::EscapingPath, "watch.file: " + file};
        if (!folderPath) throw Refusal{WorkspaceFault::EscapingPath, "watch.folder: " + into};
        read.file = *filePath;
        read.folder = *folderPath;
        const std::uint64_t settle = Count(watch, "settleMs", "watch.");
        // The range 1 to 3,600,000 ms (one hour) also keeps the cast to int within range.
        if (settle == 0 || settle > 3'600'000) throw Refusal{WorkspaceFault::BadValue, "watch.settleMs"};
        read.settleMs = static_cast<int>(settle);
        workspace.watch = std::move(read);
    }
    return workspace;
}

std::string FolderOfWorkspace(const std::string& workspacePath)
{
    // The path is made absolute first, so stored paths are made relative to, and resolved from, an
    // absolute folder.
    return platform::FolderOf(AbsolutePath(workspacePath));
}

}  // namespace

std::string WorkspaceJson(const Workspace& workspace, const std::string& workspacePath)
{
    // This is the folder ParseWorkspace derives for the same path, so paths written here resolve
    // back when the file is read from there.
    const std::string folder = FolderOfWorkspace(workspacePath);
    // ordered_json keeps insertion order, so members appear in the file in the order they are set
    // below.
    Json json;
    json["format"] = kWorkspaceFormat;
    json["version"] = kWorkspaceVersion;
    const WorkspaceSearch& search = workspace.search;
    json["search"] = {{"type", TypeName(search)},
                      {"byteOrder", OrdersName(search.orders)},
                      {"encoding", TextEncodingName(search.encoding)},
                      {"aligned", search.aligned}};
    Json snapshots = Json::array();
    for (const WorkspaceSnapshot& snapshot : workspace.snapshots) {
        // Every member is written, even an empty one. Empty time, label and note read back as
        // empty.
        snapshots.push_back({{"path", StoredPath(snapshot.path, folder)},
                             {"size", snapshot.size},
                             {"sha256", snapshot.sha256},
                             {"time", snapshot.time},
                             {"label", snapshot.label},
                             {"note", snapshot.note},
                             {"condition", snapshot.condition}});
    }
    json["snapshots"] = std::move(snapshots);
    if (workspace.narrowing) {
        json["narrowing"] = {{"searched", workspace.narrowing->searched},
                             {"counts", workspace.narrowing->counts}};
    } else {
        // An absent narrowing or watch is written as null, which ReadWorkspace treats as absent.
        json["narrowing"] = nullptr;
    }
    if (workspace.watch) {
        json["watch"] = {{"file", StoredPath(workspace.watch->file, folder)},
                         {"folder", StoredPath(workspace.watch->folder, folder)},
                         {"settleMs", workspace.watch->settleMs}};
    } else {
        json["watch"] = nullptr;
    }
    // Invalid UTF-8 in a label is replaced rather than refused: the save must not fail on it.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::variant<Workspace, WorkspaceReadError> ParseWorkspace(const std::string& text,
                                                           const std::string& workspacePath)
{
    // With exceptions off, a syntax error yields a discarded value instead of throwing.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) return WorkspaceReadError{WorkspaceFault::NotJson, "not JSON", {}};
    try {
        return ReadWorkspace(json, FolderOfWorkspace(workspacePath));
    } catch (const Refusal& refusal) {
        return WorkspaceReadError{refusal.fault, refusal.detail, {}};
    } catch (const nlohmann::json::exception& error) {
        return WorkspaceReadError{WorkspaceFault::BadValue, error.what(), {}};
    }
}

std::variant<Workspace, WorkspaceReadError> LoadWorkspace(const std::string& path)
{
    platform::File file;
    if (const std::error_code error = platform::OpenForReading(path, file))
        return WorkspaceReadError{WorkspaceFault::Unreadable, path, error};
    platform::FileStatus status;
    if (const std::error_code error = platform::Status(file, status))
        return WorkspaceReadError{WorkspaceFault::Unreadable, path, error};
    // A directory is Unreadable with is_a_directory. Anything else that is not a regular file, or
    // whose status says it exceeds kMaxWorkspaceBytes, is NotJson before any reading.
    if (status.kind == platform::FileKind::Directory)
        return WorkspaceReadError{WorkspaceFault::Unreadable, path,
                                  std::make_error_code(std::errc::is_a_directory)};
    if (status.kind != platform::FileKind::Regular || status.size > kMaxWorkspaceBytes)
        return WorkspaceReadError{WorkspaceFault::NotJson, "not a workspace", {}};
    std::string text;
    // The file is read 64 KiB at a time into a buffer on the stack.
    char buffer[1 << 16];
    for (std::uint64_t offset = 0;;) {
        std::error_code error;
        const std::size_t got = platform::ReadAt(file, offset, buffer, sizeof buffer, error);
        if (error) return WorkspaceReadError{WorkspaceFault::Unreadable, path, error};
        if (got == 0) break;
        text.append(buffer, got);
        offset += got;
        // The limit is checked again while reading, because the file may have grown since its
        // status was taken.
        if (text.size() > kMaxWorkspaceBytes)
            return WorkspaceReadError{WorkspaceFault::NotJson, "not a workspace", {}};
    }
    // The path goes with the text so that relative paths resolve from the file's own folder.
    return ParseWorkspace(text, path);
}

std::error_code SaveWorkspace(const Workspace& workspace, const std::string& path)
{
    const std::string text = WorkspaceJson(workspace, path);
    // The text is built in full first, so its size is known to Begin and Reserve.
    std::variant<ResultsFileWriter, std::error_code> begun = ResultsFileWriter::Begin(path, text.size());
    if (const std::error_code* error = std::get_if<std::error_code>(&begun)) return *error;
    ResultsFileWriter& writer = std::get<ResultsFileWriter>(begun);
    std::error_code error = writer.Reserve(text.size());
    if (!error) error = writer.Write(text);
    if (!error) error = writer.Commit();
    // Reserve, Write and Commit each run only if the step before succeeded. On the first error the
    // writer is aborted and that error is returned.
    if (error) writer.Abort();
    return error;
}

std::string DescribeWorkspaceError(const WorkspaceReadError& error)
{
    switch (error.fault) {
    // None gives an empty line. Unreadable is described by its error_code alone, without the path
    // held in detail.
    case WorkspaceFault::None: return {};
    case WorkspaceFault::NotJson: return "not a workspace file (" + error.detail + ")";
    case WorkspaceFault::NewerVersion:
        return "written by a newer version of the format (" + error.detail + "; this program reads " +
               std::to_string(kWorkspaceVersion) + ")";
    case WorkspaceFault::MissingField: return "a member is missing or of the wrong kind: " + error.detail;
    case WorkspaceFault::BadValue: return "a member holds what the format does not know: " + error.detail;
    case WorkspaceFault::EscapingPath:
        return "a relative path leads out of the workspace's folder: " + error.detail;
    case WorkspaceFault::Unreadable: return platform::ErrorText(error.error);
    }
    return {};
}

std::string DefaultSnapshotFolder(const std::string& workspacePath)
{
    const std::string absolute = AbsolutePath(workspacePath);
    std::string name = platform::NameOf(absolute);
    // For example, "/work/game.quarnel" gives "/work/game-snapshots". A name that is exactly
    // ".quarnel" is kept whole, giving ".quarnel-snapshots". Other extensions stay in the name.
    if (name.size() > 8 && name.ends_with(".quarnel")) name.resize(name.size() - 8);
    return Utf8Path(FsPath(platform::FolderOf(absolute)) / FsPath(name + "-snapshots"));
}

}  // namespace quarnel
