/*
 * Holds the table of file types and looks them up by ending; each row carries the function that
 * makes a fresh writer for one pass over the entries.
 */
#include "ProtocolFileTypes.h"

#include "ProtocolTable.h"
#include "ProtocolText.h"

#include <algorithm>

namespace zeitquell {
namespace {

constexpr ProtocolFileType kTypes[] = {
    { "Textdateien", "txt", &MakeTextWriter },
    { "Tabellen für Tabellenkalkulationen", "csv", &MakeTableWriter },
};

// Endings are ASCII; the C library's tolower would go by the user's locale.
bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&lower](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::span<const ProtocolFileType> ProtocolFileTypes()
{
    return kTypes;
}

const ProtocolFileType& DefaultFileType()
{
    return kTypes[0];
}

// The pointer leads into the static table, so it stays valid and is not the caller's to free.
// "CSV" finds the second row, ".csv" none.
const ProtocolFileType* FileTypeBySuffix(std::string_view suffix)
{
    for (const ProtocolFileType& type : kTypes)
        if (SameIgnoringCase(type.suffix, suffix))
            return &type;
    return nullptr;
}

}  // namespace zeitquell
