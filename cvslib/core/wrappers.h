// wrappers.h - cvswrappers: the keyword mode a file gets from its name when it is
// added or imported ("*.gif -k 'b'").
//   WrapperList   the lines of the server's CVSROOT/cvswrappers, ~/.cvswrappers,
//                 CVSWRAPPERS and -W, the last match winning
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace cvs {

class WrapperList {
public:
    // One wrapper line: a file name pattern, then options such as "-k 'b'".
    // Lines without a -k option (-m 'COPY' alone) set no keyword mode.
    void add(const std::string& line);
    void add_lines(const std::string& text); // a cvswrappers file; "#" starts a comment line
    // The keyword mode for a file name ("b"), "" when no wrapper sets one.
    std::string keyword_mode(const std::string& name) const;

private:
    std::vector<std::pair<std::string, std::string>> modes_; // pattern, mode
};

} // namespace cvs
