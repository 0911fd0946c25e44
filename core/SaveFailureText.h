#pragma once

#include <string>

namespace zeitquell {

struct WriteOutcome;

// Why a save failed, in German words for the user (UTF-8): the system's
// own texts are English. given is the name the user chose.
std::string DescribeSaveFailure(const WriteOutcome& outcome, const std::string& given);

}  // namespace zeitquell
