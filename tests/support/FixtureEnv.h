// FixtureEnv.h - what a loopback server fixture wrote into its fixture.env.
//   FixtureValues   the KEY=VALUE lines (values may be shell-quoted)
//   PasswordOf      one user's password out of its USERS value ("alice:pw bob:pw")
#pragma once

#include <fstream>
#include <map>
#include <string>

inline std::map<std::string, std::string> FixtureValues(const std::string& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        values[line.substr(0, equals)] = value;
    }
    return values;
}

inline std::string PasswordOf(const std::string& users, const std::string& user) {
    size_t at = users.find(user + ":");
    if (at == std::string::npos)
        return std::string();
    size_t end = users.find(' ', at);
    size_t start = at + user.size() + 1;
    return users.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
