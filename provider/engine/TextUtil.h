// TextUtil.h - small text helpers of the windows that need no Win32.
//   RemoveLineFeeds
#pragma once

#include <string>

// The text without any "\n": the status window shows a command line on one line.
std::string RemoveLineFeeds(const std::string& text);
