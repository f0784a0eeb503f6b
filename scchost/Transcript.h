// Transcript.h - the lines scchost prints, from the host's thread and the window watcher's.
#pragma once

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

namespace scchost {

class Transcript {
public:
    void Line(const std::string& text) {
        std::lock_guard<std::mutex> lock(m_lock);
        std::fputs((text + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
    // A line of the provider's output window; the last few are repeated when a call fails.
    void ProviderLine(const std::string& text) {
        Line("  | " + text);
        std::lock_guard<std::mutex> lock(m_lock);
        m_recent.push_back(text);
        if (m_recent.size() > kRecentLines)
            m_recent.pop_front();
    }
    std::deque<std::string> RecentProviderLines() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_recent;
    }
    void ForgetProviderLines() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_recent.clear();
    }

private:
    static const size_t kRecentLines = 8;
    std::mutex m_lock;
    std::deque<std::string> m_recent;
};

} // namespace scchost
