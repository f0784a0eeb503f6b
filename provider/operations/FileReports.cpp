#include "operations/FileReports.h"

#include <cctype>

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string LastComponent(const std::string& name) {
    size_t slash = name.find_last_of("\\/");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A name as cvs quotes it: `name', 'name', "name" or bare up to the end of the text.
std::string Unquote(std::string name) {
    while (!name.empty() && (name.back() == '\r' || name.back() == ' '))
        name.pop_back();
    if (name.size() >= 2 && (name.front() == '`' || name.front() == '\'' || name.front() == '"') &&
        (name.back() == '\'' || name.back() == '"'))
        name = name.substr(1, name.size() - 2);
    return name;
}

// The text between `after` and `before` (or the end of the line when `before` is empty).
bool TextBetween(const std::string& line, const std::string& after, const std::string& before,
                 std::string* value) {
    size_t start = line.find(after);
    if (start == std::string::npos)
        return false;
    start += after.size();
    size_t end = before.empty() ? line.size() : line.find(before, start);
    if (end == std::string::npos || end <= start)
        return false;
    *value = Unquote(line.substr(start, end - start));
    return !value->empty();
}

FileReport& ReportFor(FileReports& reports, const std::string& name) {
    return reports[Lower(LastComponent(name))];
}

// Grammar of the lines read (one per line, "cvs <command>:" or "cvs server:" prefixes
// allowed before the messages):
//   C <name>                                  update: merged with conflicts
//   ... conflicts found in <name>             update: merged with conflicts
//   ... nothing known about <name>            any file command
//   ... no such file <name>; ignored          edit and unedit of a file cvs does not list
//   ... <name> is not (any longer) pertinent  update of a file gone from the repository
//   ... file <name> still in working directory  remove that could not delete the file
//   ... move away <name>; it is in the way    update over an unversioned file
void ReadLine(const std::string& line, FileReports& reports) {
    std::string name;
    if (line.size() > 2 && line[0] == 'C' && line[1] == ' ') {
        ReportFor(reports, Unquote(line.substr(2))).conflict = true;
        return;
    }
    if (TextBetween(line, "conflicts found in ", "", &name))
        ReportFor(reports, name).conflict = true;
    else if (TextBetween(line, "nothing known about ", "", &name))
        ReportFor(reports, name).unknown = true;
    else if (TextBetween(line, "no such file ", "; ignored", &name))
        ReportFor(reports, name).unknown = true;
    else if (TextBetween(line, ": ", " is not (any longer) pertinent", &name))
        ReportFor(reports, name).unknown = true;
    else if (TextBetween(line, "file ", " still in working directory", &name))
        ReportFor(reports, name).stillThere = true;
    else if (TextBetween(line, "move away ", "; it is in the way", &name))
        ReportFor(reports, name).inTheWay = true;
}

void ReadLines(const std::string& text, FileReports& reports) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ReadLine(text.substr(start, end - start), reports);
        start = end + 1;
    }
}

} // namespace

FileReports ReadFileReports(const std::string& output, const std::string& errors) {
    FileReports reports;
    ReadLines(output, reports);
    ReadLines(errors, reports);
    return reports;
}

FileReport FindFileReport(const FileReports& reports, const std::string& fileName) {
    auto found = reports.find(Lower(LastComponent(fileName)));
    return found == reports.end() ? FileReport() : found->second;
}
