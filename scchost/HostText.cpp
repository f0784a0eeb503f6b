/*
 * Turns command lines, option text and numeric codes of the source-control API into checked
 * values, and codes back into printable names. A command line goes through SplitWords into plain
 * words, and ParseCommand then checks those words against the table in Commands and fills a
 * HostCommand. Result, status and command numbers are looked up in constant tables, so nothing
 * here keeps state between calls. The parsers report bad input by returning false with a message
 * for the user, and by then their output may be partly filled, so it counts only after a true
 * return.
 */
#include "HostText.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace scchost {
namespace {

struct NamedCode {
    long code;
    const char* name;
};

// ResultFromName compares upper-cased input with these names, so an entry must be in capitals and
// start with "SCC_" to be found by name.
const NamedCode kResults[] = {
    {7, "SCC_I_SHARESUBPROJOK"},      {6, "SCC_I_FILEDIFFERS"},         {5, "SCC_I_RELOADFILE"},
    {4, "SCC_I_FILENOTAFFECTED"},     {3, "SCC_I_PROJECTCREATED"},      {2, "SCC_I_OPERATIONCANCELED"},
    {1, "SCC_I_ADV_SUPPORT"},         {0, "SCC_OK"},                    {-1, "SCC_E_INITIALIZEFAILED"},
    {-2, "SCC_E_UNKNOWNPROJECT"},     {-3, "SCC_E_COULDNOTCREATEPROJECT"}, {-4, "SCC_E_NOTCHECKEDOUT"},
    {-5, "SCC_E_ALREADYCHECKEDOUT"},  {-6, "SCC_E_FILEISLOCKED"},       {-7, "SCC_E_FILEOUTEXCLUSIVE"},
    {-8, "SCC_E_ACCESSFAILURE"},      {-9, "SCC_E_CHECKINCONFLICT"},    {-10, "SCC_E_FILEALREADYEXISTS"},
    {-11, "SCC_E_FILENOTCONTROLLED"}, {-12, "SCC_E_FILEISCHECKEDOUT"},  {-13, "SCC_E_NOSPECIFIEDVERSION"},
    {-14, "SCC_E_OPNOTSUPPORTED"},    {-15, "SCC_E_NONSPECIFICERROR"},  {-16, "SCC_E_OPNOTPERFORMED"},
    {-17, "SCC_E_TYPENOTSUPPORTED"},  {-18, "SCC_E_VERIFYMERGE"},       {-19, "SCC_E_FIXMERGE"},
    {-20, "SCC_E_SHELLFAILURE"},      {-21, "SCC_E_INVALIDUSER"},       {-22, "SCC_E_PROJECTALREADYOPEN"},
    {-23, "SCC_E_PROJSYNTAXERR"},     {-24, "SCC_E_INVALIDFILEPATH"},   {-25, "SCC_E_PROJNOTOPEN"},
    {-26, "SCC_E_NOTAUTHORIZED"},     {-27, "SCC_E_FILESYNTAXERR"},     {-28, "SCC_E_FILENOTEXIST"},
    {-29, "SCC_E_CONNECTIONFAILURE"},
};

// Table order is the order in which StatusNames prints the words. 0x0010 has no entry, so that bit
// comes out as a hex remainder.
const NamedCode kStatusBits[] = {
    {0x0001, "controlled"},  {0x0002, "checked-out"}, {0x0004, "out-other"}, {0x0008, "out-exclusive"},
    {0x0020, "out-of-date"}, {0x0040, "deleted"},     {0x0080, "locked"},    {0x0100, "merged"},
    {0x0200, "shared"},      {0x0400, "pinned"},      {0x0800, "modified"},  {0x1000, "out-by-user"},
    {0x2000, "no-merge"},    {0x4000, "reserved-1"},  {0x8000, "reserved-2"},
};

// CommandNumber matches these names exactly, in lower case. The list also appears in the error
// text of ParseCommand, which has to be kept in step by hand.
const NamedCode kCommands[] = {
    {0, "get"},     {1, "checkout"}, {2, "checkin"}, {3, "uncheckout"},  {4, "add"},     {5, "remove"},
    {6, "diff"},    {7, "history"},  {8, "rename"},  {9, "properties"}, {10, "options"},
};

// One command of the language: its words after the verb and the options it takes.
// An option that ends in "=" takes the next word as its value.
struct CommandForm {
    const char* verb;
    int minArgs;
    // ParseCommand skips the upper check for any negative value.
    int maxArgs; // -1: any number
    std::vector<std::string> options;
    const char* usage;
};

// The table is built on the first call and lives until the process ends, so the pointers
// FindCommand hands out into it stay valid. A new row is accepted by ParseCommand and listed by
// CommandUsage without further change here.
const std::vector<CommandForm>& Commands() {
    static const std::vector<CommandForm> table = {
        {"open", 1, 1, {"--project=", "--aux=", "--create", "--expect="},
         "open DIR [--project NAME] [--aux CVSROOT] [--create]   bind the session to a project folder"},
        {"bind", 1, 1, {"--project=", "--aux=", "--change-path", "--expect="},
         "bind DIR [--project NAME] [--aux CVSROOT] [--change-path]   ask the provider for a project "
         "(its connect window), then open it"},
        {"close", 0, 0, {"--expect="}, "close   close the project"},
        {"status", 0, -1, {"--expect="},
         "status [PATH...]   status table of files (none given: every file of the project folder)"},
        {"dirstatus", 1, -1, {"--expect="}, "dirstatus DIR...   status of folders"},
        {"populate", 2, -1, {"--dir", "--expect="},
         "populate COMMAND PATH... [--dir]   the files a command would act on"},
        {"get", 1, -1, {"--all", "--recursive", "--expect="},
         "get PATH... [--all] [--recursive]   get files, or folders with --all/--recursive"},
        {"checkout", 1, -1, {"-m=", "--expect="}, "checkout FILE... [-m COMMENT]"},
        {"uncheckout", 1, -1, {"--expect="}, "uncheckout FILE...   undo check-out"},
        {"checkin", 1, -1, {"-m=", "--keep", "--expect="}, "checkin FILE... [-m COMMENT] [--keep]"},
        {"add", 1, -1, {"-m=", "--expect="}, "add FILE... [-m COMMENT]"},
        {"remove", 1, -1, {"-m=", "--expect="}, "remove FILE... [-m COMMENT]"},
        {"rename", 2, 2, {"--expect="}, "rename OLD NEW"},
        {"diff", 1, 1, {"--quick", "--time", "--contents", "--checksum", "--expect="},
         "diff FILE [--quick|--time|--contents|--checksum]   visual comparison, or a quick one"},
        {"history", 1, -1, {"--expect="}, "history FILE..."},
        {"properties", 1, 1, {"--expect="}, "properties FILE"},
        {"options", 1, 1, {"--ask", "--expect="},
         "options COMMAND [--ask]   advanced options of a command (--ask: only whether it has them)"},
        {"settings", 0, 0, {"--expect="}, "settings   the provider's own settings window"},
        {"edit", 2, -1, {},
         "edit FILE TEXT...   what the user does in the editor: add a line to a file (made with its folders if new)"},
        {"echo", 0, -1, {}, "echo TEXT...   print a line into the transcript"},
    };
    return table;
}

// Exact, case-sensitive match; nullptr when the table has no such verb.
const CommandForm* FindCommand(const std::string& verb) {
    for (const CommandForm& form : Commands())
        if (verb == form.verb)
            return &form;
    return nullptr;
}

// Gives two answers: known says whether the verb accepts the option, the return value whether a
// word must follow it. For "open", "--project" matches the entry "--project=" and returns true,
// while "--create" matches as it stands and returns false. "--project=NAME" written as one word
// matches neither form and stays unknown.
bool TakesValue(const CommandForm& form, const std::string& option, bool& known) {
    known = false;
    for (const std::string& allowed : form.options) {
        if (allowed == option) {
            known = true;
            return false;
        }
        if (allowed == option + "=") {
            known = true;
            return true;
        }
    }
    return false;
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// A code outside the table is printed as eight hex digits, so -30 becomes 0xFFFFFFE2. The mask
// keeps it to 32 bits even where long is wider.
std::string ResultName(long result) {
    for (const NamedCode& named : kResults)
        if (named.code == result)
            return named.name;
    char text[32];
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(result) & 0xFFFFFFFFUL);
    return text;
}

// Case and the prefix are optional: "ok" becomes "OK", then "SCC_OK", and yields 0. Hex text as
// printed by ResultName for unlisted codes is not accepted. result keeps its old value when the
// name is not found.
bool ResultFromName(const std::string& name, long& result) {
    std::string wanted = Upper(name);
    if (wanted.compare(0, 4, "SCC_") != 0)
        wanted = "SCC_" + wanted;
    for (const NamedCode& named : kResults) {
        if (wanted == named.name) {
            result = named.code;
            return true;
        }
    }
    return false;
}

std::string StatusNames(long status) {
    // -1 has every bit set, so it must be caught before the bit tests, or it would print as all
    // the names at once.
    if (status == -1)
        return "invalid";
    if (status == 0)
        return "not-controlled";
    std::string names;
    long rest = status;
    for (const NamedCode& bit : kStatusBits) {
        if (status & bit.code) {
            if (!names.empty())
                names += ' ';
            names += bit.name;
            rest &= ~bit.code;
        }
    }
    // Bits without a name are kept visible: 0x0011 prints as "controlled 0x10".
    if (rest != 0) {
        char text[32];
        std::snprintf(text, sizeof(text), "%s0x%lX", names.empty() ? "" : " ", static_cast<unsigned long>(rest));
        names += text;
    }
    return names;
}

// Reduces a status to one phrase, with the first matching test winning. The order matters because
// bits combine: 0x0003 is both controlled and checked out and must read "checked out", not
// "checked in". 0x0007 gives "checked out (me and others)", and a status with none of the tested
// bits gives "-".
std::string GlyphName(long status) {
    if (status == -1)
        return "?";
    if (status & 0x0040)
        return "deleted";
    if (status & 0x0002)
        return (status & 0x0004) ? "checked out (me and others)" : "checked out";
    if (status & 0x0004)
        return "checked out by another";
    if (status & 0x0001)
        return "checked in";
    return "-";
}

// Quotes may open in the middle of a word and are dropped from the result, so a"b c"d is the
// single word ab cd. An empty or comment-only line succeeds with no words. After an unterminated
// quote, words still holds those completed before it.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        // Tested only where a word would begin, so "#" starts a comment there but stays an
        // ordinary character in a#b or inside quotes.
        if (i >= line.size() || line[i] == '#')
            break;
        std::string word;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
            if (line[i] != '"') {
                word += line[i++];
                continue;
            }
            // A quoted stretch; "" inside it stands for one quote.
            ++i;
            for (;;) {
                if (i >= line.size()) {
                    error = "unterminated quote";
                    return false;
                }
                if (line[i] == '"') {
                    // The doubled quote has to be checked before the closing one: "say ""hi"""
                    // gives say "hi".
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        word += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word += line[i++];
            }
        }
        // Pushed even when empty, which lets "" pass an empty argument.
        words.push_back(word);
    }
    return true;
}

// An absent option and one given without a value both return an empty string, so this cannot tell
// whether a flag was set.
std::string HostCommand::Option(const std::string& option) const {
    auto found = options.find(option);
    return found == options.end() ? std::string() : found->second;
}

// Checks the whole command before it is run: verb, options, argument count, then the names of
// results and API commands. An empty word list, as a blank line gives, is an error here.
bool ParseCommand(const std::vector<std::string>& words, HostCommand& command, std::string& error) {
    command = HostCommand();
    if (words.empty()) {
        error = "no command";
        return false;
    }
    const CommandForm* form = FindCommand(words[0]);
    if (!form) {
        error = "unknown command \"" + words[0] + "\"";
        return false;
    }
    command.verb = form->verb;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" counts as an argument, and for echo and edit every word is text, dashes
        // included. Quoting does not protect a leading dash, since SplitWords has already removed
        // the quotes.
        bool isOption = word.size() > 1 && word[0] == '-' && command.verb != "echo" && command.verb != "edit";
        if (!isOption) {
            command.args.push_back(word);
            continue;
        }
        bool known = false;
        bool takesValue = TakesValue(*form, word, known);
        if (!known) {
            error = "unknown option " + word + " of " + command.verb + "; usage: " + form->usage;
            return false;
        }
        if (takesValue) {
            if (i + 1 >= words.size()) {
                error = word + " needs a value; usage: " + form->usage;
                return false;
            }
            // The next word is taken as it is, even if it starts with a dash, and skipped by the
            // loop. Repeating an option replaces its earlier value.
            command.options[word] = words[++i];
        } else {
            command.options[word] = "";
        }
    }
    // Counted after options and their values are set aside, so "rename A B --expect ok" has two
    // arguments.
    int count = static_cast<int>(command.args.size());
    if (count < form->minArgs || (form->maxArgs >= 0 && count > form->maxArgs)) {
        error = "wrong number of arguments; usage: " + std::string(form->usage);
        return false;
    }
    // Only the validity of the names matters here; the command keeps the words and the looked-up
    // numbers are dropped.
    long ignored = 0;
    if (command.Has("--expect") && !ResultFromName(command.Option("--expect"), ignored)) {
        error = "--expect names no result: " + command.Option("--expect");
        return false;
    }
    // Indexing args[0] relies on the count check above, because both verbs require at least one
    // argument.
    if ((command.verb == "populate" || command.verb == "options") && !CommandNumber(command.args[0], ignored)) {
        error = "\"" + command.args[0] + "\" is not a command of the API (get, checkout, checkin, uncheckout, add, "
                                         "remove, diff, history, rename, properties, options)";
        return false;
    }
    return true;
}

// Zero is a real number here ("get"), so success shows only in the return value; number is left
// alone when the name is unknown.
bool CommandNumber(const std::string& name, long& number) {
    for (const NamedCode& named : kCommands) {
        if (name == named.name) {
            number = named.code;
            return true;
        }
    }
    return false;
}

std::string CommandUsage() {
    std::string text;
    for (const CommandForm& form : Commands())
        text += std::string("  ") + form.usage + "\n";
    text += "  Every command but echo also takes --expect RESULT: that result counts as success.\n";
    return text;
}

// Splits at the first and the last bar, so field text may contain bars but the caption and button
// may not. "Login|12=bob;13=a|b|1" gives caption "Login", field 12 "bob", field 13 "a|b" and
// button 1. A semicolon always ends a field.
bool ParseDialogAnswer(const std::string& text, DialogAnswer& answer, std::string& error) {
    answer = DialogAnswer();
    size_t first = text.find('|');
    size_t last = text.rfind('|');
    if (first == std::string::npos || first == last) {
        error = "a window answer reads CAPTION|ID=TEXT;...|BUTTON";
        return false;
    }
    answer.caption = text.substr(0, first);
    std::string fields = text.substr(first + 1, last - first - 1);
    std::string button = text.substr(last + 1);
    if (answer.caption.empty()) {
        error = "a window answer needs a caption";
        return false;
    }
    char* end = nullptr;
    long id = std::strtol(button.c_str(), &end, 10);
    // The whole text must be a number from 1 to 65535; trailing characters leave *end short of the
    // terminator. Overflowing input is clamped by strtol and fails the range test.
    if (button.empty() || *end != '\0' || id <= 0 || id > 0xFFFF) {
        error = "the button of a window answer is a control number: " + button;
        return false;
    }
    answer.button = static_cast<int>(id);
    size_t at = 0;
    while (at < fields.size()) {
        size_t next = fields.find(';', at);
        std::string field = fields.substr(at, next == std::string::npos ? std::string::npos : next - at);
        at = next == std::string::npos ? fields.size() : next + 1;
        // Empty pieces are skipped, so a trailing semicolon or no fields at all ("Login||1") is
        // accepted.
        if (field.empty())
            continue;
        size_t equals = field.find('=');
        // Without "=" the number stays empty and the field is refused below, before equals + 1
        // could wrap round to 0.
        std::string number = equals == std::string::npos ? std::string() : field.substr(0, equals);
        long control = std::strtol(number.c_str(), &end, 10);
        if (number.empty() || *end != '\0' || control <= 0 || control > 0xFFFF) {
            error = "a field of a window answer reads ID=TEXT: " + field;
            return false;
        }
        // Only the first "=" separates, so the text may contain more of them or be empty.
        answer.fields.emplace_back(static_cast<int>(control), field.substr(equals + 1));
    }
    return true;
}

// Replaces each {NAME} by its value: "{user}-x" with user set to bob gives "bob-x". The first name
// without a value stops the work; missing then holds it and out the text built so far.
bool ExpandAnswerText(const std::string& text, const std::map<std::string, std::string>& values,
                      std::string& out, std::string& missing) {
    out.clear();
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find('{', at);
        size_t close = open == std::string::npos ? std::string::npos : text.find('}', open);
        // An opening brace with no closing one after it is ordinary text, and the remainder is
        // copied unchanged.
        if (close == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open - at);
        std::string name = text.substr(open + 1, close - open - 1);
        auto value = values.find(name);
        if (value == values.end()) {
            missing = name;
            return false;
        }
        out += value->second;
        // Continues behind the closing brace in the source text, so braces inside an inserted
        // value are never expanded themselves.
        at = close + 1;
    }
    return true;
}

// Records only where the password is to come from and reads nothing. Prefixes are case-sensitive,
// and the length tests turn a bare "env:" or "file:" into an error.
bool ParsePasswordSource(const std::string& text, PasswordSource& source, std::string& error) {
    source = PasswordSource();
    if (text == "stdin") {
        source.kind = PasswordSource::Kind::Stdin;
        return true;
    }
    if (text.compare(0, 4, "env:") == 0 && text.size() > 4) {
        source.kind = PasswordSource::Kind::Env;
        source.name = text.substr(4);
        return true;
    }
    if (text.compare(0, 5, "file:") == 0 && text.size() > 5) {
        source.kind = PasswordSource::Kind::File;
        source.name = text.substr(5);
        return true;
    }
    error = "the password source is env:NAME, file:PATH or stdin";
    return false;
}

// Stops at the first CR or LF, so either line-ending style works and text that begins with a line
// break gives an empty string.
std::string FirstLine(const std::string& text) {
    size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

} // namespace scchost

namespace scchost {

// Replaces the password with four asterisks whatever its length: ":pserver:bob:pw@host:/path"
// becomes ":pserver:bob:****@host:/path". A root in which no password is found comes back
// unchanged.
std::string MaskCvsRoot(const std::string& root) {
    // ":method:user:password@host:/path" or "user:password@host:/path"
    size_t start = 0;
    if (!root.empty() && root[0] == ':') {
        size_t methodEnd = root.find(':', 1);
        if (methodEnd == std::string::npos)
            return root;
        // Skipping the method keeps its colon from being taken for the one between user and
        // password.
        start = methodEnd + 1;
    }
    size_t at = root.find('@', start);
    if (at == std::string::npos || root.find('/', start) < at) // an '@' in the path is no user part
        return root;
    size_t colon = root.find(':', start);
    // In "bob@host:/path" the first colon lies behind the "@" and belongs to the host part, so
    // there is no password to replace.
    if (colon == std::string::npos || colon > at)
        return root;
    return root.substr(0, colon + 1) + "****" + root.substr(at);
}

} // namespace scchost
