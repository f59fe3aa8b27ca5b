#pragma once
// The names the suite lets a user type for a file it makes (a destination file, a backup):
// one or more of the ASCII letters and digits, '_', '-', '.' and ' ', nothing else.
#include <string_view>

bool IsPlainFileName(std::string_view name);
