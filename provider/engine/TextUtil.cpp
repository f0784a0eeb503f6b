/*
 * Drops every line feed from a copy; carriage returns stay.
 */
#include "engine/TextUtil.h"

#include <algorithm>

std::string RemoveLineFeeds(const std::string& text) {
    std::string result = text;
    result.erase(std::remove(result.begin(), result.end(), '\n'), result.end());
    return result;
}
