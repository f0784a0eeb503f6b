// log_message.h - the log message of a commit written in the user's editor.
//   ChangedFile           one file the commit will change, as the template lists it
//   log_message_template  the text the editor opens with
//   strip_template_lines  the message without the lines beginning with "CVS:"
//   edit_log_message      runs the editor until the user accepts a message
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host.h"

namespace cvs {

struct ChangedFile {
    enum class Kind { Added, Modified, Removed };
    Kind kind;
    std::string path; // relative to the folder the commit runs in
    std::string tag;  // the branch or tag it is committed on, "" for the trunk
};

std::string log_message_template(const std::vector<ChangedFile>& files);
std::string strip_template_lines(const std::string& text);

// The editor to start: -e, else CVSEDITOR, VISUAL or EDITOR, else the system's.
std::string choose_editor(Host& host, const std::string& from_option);

// Runs the editor on the template until the message is accepted: the message,
// or nullopt when the host cannot run an editor. Throws CvsError when the user
// aborts.
std::optional<std::string> edit_log_message(Host& host, const std::string& editor,
                                            const std::vector<ChangedFile>& files);

} // namespace cvs
