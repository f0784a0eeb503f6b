#include "operations/ModuleListing.h"

namespace {
const size_t kMaxLineLength = 999;

std::string WithoutTrailingSlashes(std::string text) {
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The fields of an Entries-form line after its leading mark: "a.c/1.2/date//" gives
// "a.c", "1.2", "date", "", "". Empty fields are kept: they have a place in the form.
std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t slash = text.find('/', start);
        fields.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return fields;
        start = slash + 1;
    }
}

// The folder a header names, relative to the listed module, with "\" between its parts:
// "" for the module itself. A header outside the module (never sent by a server for a
// listing of that module) is taken relative to the top.
std::string SubfolderOfHeader(std::string header, const std::string& module) {
    header = WithoutTrailingSlashes(header);
    const std::string top = WithoutTrailingSlashes(module);
    std::string relative;
    if (header == "." || header == top)
        relative.clear();
    else if (!top.empty() && top != "." && header.compare(0, top.size() + 1, top + "/") == 0)
        relative = header.substr(top.size() + 1);
    else
        relative = header;
    for (char& c : relative)
        if (c == '/')
            c = '\\';
    return relative;
}

std::string BelowSubfolder(const std::string& subfolder, const std::string& name) {
    return subfolder.empty() ? name : subfolder + "\\" + name;
}
} // namespace

CCVSModuleItem::CCVSModuleItem(const std::string& name, const std::string& revision, const std::string& date,
                               const std::string& prefix)
    : m_name(name), m_revision(revision), m_date(date) {
    m_path = prefix == "." ? std::string() : prefix;
    if (m_revision.empty() && !m_path.empty() && m_path.back() != '/')
        m_path += '/';
    for (char c : name)
        m_path += c == '\\' ? '/' : c;
}

std::string ModuleListingPrefix(const std::string& module) {
    if (module.empty() || module == "." || module == "./")
        return std::string();
    return module.back() == '/' ? module : module + "/";
}

std::vector<CCVSModuleItem> ParseModuleListing(const std::string& output, const std::string& module,
                                               bool directoriesOnly) {
    std::vector<CCVSModuleItem> items;
    const std::string prefix = ModuleListingPrefix(module);
    std::string subfolder;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.size() > kMaxLineLength)
            continue;
        if (line.compare(0, 2, "D/") == 0) {
            std::vector<std::string> fields = SplitFields(line.substr(2));
            if (!fields[0].empty())
                items.emplace_back(BelowSubfolder(subfolder, fields[0]), std::string(), std::string(), prefix);
        } else if (line[0] == '/') {
            std::vector<std::string> fields = SplitFields(line.substr(1));
            // A file entry always has its revision; one without is no entry at all.
            if (directoriesOnly || fields.size() < 3 || fields[0].empty() || fields[1].empty())
                continue;
            items.emplace_back(BelowSubfolder(subfolder, fields[0]), fields[1], fields[2], prefix);
        } else if (line.back() == ':') {
            subfolder = SubfolderOfHeader(line.substr(0, line.size() - 1), module);
        }
    }
    return items;
}
