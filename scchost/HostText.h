// HostText.h - what an IDE shows of the plug-in API, and scchost's command language.
// Portable: no windows.h, so it is also built and tested natively.
//   ResultName       a result code's name ("SCC_OK", "SCC_E_FILENOTEXIST", ...)
//   StatusNames      status bits spelled out ("controlled checked-out out-by-user")
//   GlyphName        the glyph an IDE would draw for a status
//   SplitWords       one script line into words (double quotes group, # starts a comment)
//   HostCommand      one command of a session; ParseCommand checks it against the table
//   DialogAnswer     a rule that answers a window: caption, control texts, button
//   PasswordSource   where an unattended run takes the login password from
#pragma once

#include <map>
#include <string>
#include <vector>

namespace scchost {

std::string ResultName(long result);
// The code for a result name (with or without the "SCC_" prefix); false when unknown.
bool ResultFromName(const std::string& name, long& result);

std::string StatusNames(long status);
std::string GlyphName(long status);

// Words of one line: blanks separate, "..." keeps blanks (a doubled "" inside is one quote),
// an unquoted # starts a comment. False with an error text for an unterminated quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error);

struct HostCommand {
    std::string verb;
    std::vector<std::string> args;
    std::map<std::string, std::string> options; // "--keep" -> "", "-m" -> "text"
    bool Has(const std::string& option) const { return options.count(option) != 0; }
    std::string Option(const std::string& option) const;
};

// Checks the words against the command table; false with an error text that names the
// command's usage.
bool ParseCommand(const std::vector<std::string>& words, HostCommand& command, std::string& error);

// The command numbers of the API by their names (get, checkout, ..., options).
bool CommandNumber(const std::string& name, long& number);

// The usage text of every command, for --help and errors.
std::string CommandUsage();

// "CAPTION|ID=TEXT;ID=TEXT|BUTTON": fill the controls of a window with that exact caption,
// then press the button. Texts may name a value: {password}, {comment}, {cvsroot}, {module}.
struct DialogAnswer {
    std::string caption;
    std::vector<std::pair<int, std::string>> fields;
    int button = 1;
};
bool ParseDialogAnswer(const std::string& text, DialogAnswer& answer, std::string& error);
// Replaces the {name} values of a field text; false when it names a value that is not set.
bool ExpandAnswerText(const std::string& text, const std::map<std::string, std::string>& values,
                      std::string& out, std::string& missing);

// env:NAME, file:PATH or stdin. The password itself never appears on a command line.
struct PasswordSource {
    enum class Kind { None, Env, File, Stdin } kind = Kind::None;
    std::string name;
};
bool ParsePasswordSource(const std::string& text, PasswordSource& source, std::string& error);
// The first line of a password file or of standard input, without its line end.
std::string FirstLine(const std::string& text);

} // namespace scchost

namespace scchost {
// A CVSROOT as it may be shown: a password written into it is replaced by "****".
std::string MaskCvsRoot(const std::string& root);
} // namespace scchost
