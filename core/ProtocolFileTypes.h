#pragma once

#include "ProtocolEntries.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zeitquell {

// Writes the protocol's entries as one type of file. It is handed every
// entry once, in order from the first, and may keep what it needs of the
// entries before.
class ProtocolRowWriter {
public:
    virtual ~ProtocolRowWriter() = default;

    // What the file begins with, before the first entry's rows.
    virtual void AppendBeginning(std::string& out) { (void)out; }
    // The rows of entries[index], each with its end of line.
    virtual void AppendRows(std::string& out, const ProtocolEntries& entries, std::size_t index) = 0;
};

// A type of file the protocol is saved as. Each is one row of the table of
// types (ProtocolFileTypes.cpp), which the save dialog offers and which
// tells the type of a typed file name by its ending.
struct ProtocolFileType {
    // How the save dialog names the type (German, UTF-8).
    std::string_view name;
    // The ending of its files' names, without the dot.
    std::string_view suffix;
    std::unique_ptr<ProtocolRowWriter> (*makeWriter)();
};

// Every type, in the order the save dialog lists them; the first, the text
// file, is the one chosen unless the user chooses another.
std::span<const ProtocolFileType> ProtocolFileTypes();
const ProtocolFileType& DefaultFileType();

// The type whose files end in .suffix, in any case; null for none.
const ProtocolFileType* FileTypeBySuffix(std::string_view suffix);

}  // namespace zeitquell
