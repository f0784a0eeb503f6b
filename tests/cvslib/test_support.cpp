/*
 * Gives a test a private current folder and a server made of prepared text. A command started
 * through run asks the TestHost for its connection and gets a ScriptedStream, which plays back one
 * script while adding every request to the host's shared transcript. Scripts are used up in
 * connection order, so a test has to fill them before it runs the command.
 */
#include "test_support.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "commands.h"
#include "sys.h"

namespace fs = std::filesystem;

namespace cvstest {

ScratchDir::ScratchDir() {
    std::random_device rd;
    fs::path p = fs::temp_directory_path() / ("cvslib-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(p);
    path_ = p.string();
    // Remembered before the change, because the destructor must leave the folder before deleting
    // it: Windows keeps a folder that is some process's current one.
    previous_ = fs::current_path().string();
    fs::current_path(p);
}

ScratchDir::~ScratchDir() {
    // The error codes stop a failed cleanup from throwing out of the destructor.
    std::error_code ec;
    fs::current_path(previous_, ec);
    // Read-only files must become writable before Windows lets them go.
    for (auto& entry : fs::recursive_directory_iterator(path_, ec))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void write_text(const std::string& path, const std::string& text) {
    fs::path p(path);
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string read_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return "<missing>";
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool exists(const std::string& path) {
    return fs::exists(path);
}

std::string native_or_same(const std::string& lf_text) {
    if (!cvs::sys::native_crlf())
        return lf_text;
    std::string out;
    for (char c : lf_text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

int chdir_into(const std::string& path) {
    std::error_code ec;
    fs::current_path(path, ec);
    return ec ? -1 : 0;
}

// A piece has at most 7 to 11 bytes: 7 at position 0, then 9 at 7, then 8 at 16. Once the script
// is used up it returns 0, the end of the stream.
size_t ScriptedStream::read(char* buffer, size_t size) {
    // Small, uneven pieces make every parser path meet a split response.
    size_t n = std::min<size_t>({size, script_.size() - pos_, 7 + pos_ % 5});
    std::copy(script_.begin() + static_cast<long>(pos_), script_.begin() + static_cast<long>(pos_ + n),
              buffer);
    pos_ += n;
    return n;
}

std::string server_greeting() {
    return "I LOVE YOU\n"
           "Valid-requests Root Valid-responses valid-requests UseUnchanged Directory Entry Modified "
           "Unchanged "
           "Is-modified Argument Argumentx Global_option Sticky Notify expand-modules co update ci add "
           "remove "
           "list log diff editors watchers watch-add update-patches noop\n"
           "ok\n";
}

std::optional<std::string> TestHost::env(const char* name) {
    auto it = vars.find(name);
    // A variable set to an empty string counts as unset.
    if (it == vars.end() || it->second.empty())
        return std::nullopt;
    return it->second;
}

std::unique_ptr<cvs::Stream> TestHost::connection_override() {
    if (real_connections)
        return nullptr;
    // A connection beyond the last script gets an empty one and so ends at its first read.
    std::string script =
        connections < static_cast<int>(scripts.size()) ? scripts[connections] : std::string();
    ++connections;
    return std::make_unique<ScriptedStream>(script, &sent);
}

int run(TestHost& host, const std::vector<std::string>& args) {
    return cvs::run_cvs(host, "cvs", args);
}

} // namespace cvstest
