// console.h - what the command-line program needs from the terminal, per system.
//   on_interrupt      runs an action when the user presses Ctrl+C (once per press)
//   read_secret       a line typed without echo (a password), after a prompt
//   read_answer       a line typed in answer to a question already shown
//   home_fallback     the user's home folder when HOME is not set
//   write_binary      bytes to standard output without line-end conversion
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace console {

void on_interrupt(std::function<void()> action);
std::string read_secret(const std::string& prompt);
std::string read_answer();
std::optional<std::string> home_fallback();
void write_binary(const std::string& data);

} // namespace console
