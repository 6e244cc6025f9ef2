#pragma once
// Database links: a link name stands for another company database file. A statement that names
// `table@LINK`, `seq.NEXTVAL@LINK` or `pkg.proc@LINK` runs that part on the file attached to the
// connection under the link's name, in the same transaction as the rest of the statement.
#include <string>
#include <string_view>

namespace engine {

// The file of a link (any case), from the links set in this process, else the setting
// KALVO_DBLINKS ("NAME=FILE;NAME=FILE", names in any case); empty when the link is not configured.
std::string linkFile(std::string_view name);
inline bool linkConfigured(std::string_view name) { return !linkFile(name).empty(); }
// Sets the file of a link for this process, ahead of the setting; an empty file removes it.
void setDatabaseLink(std::string_view name, const std::string& file);
// A link name as the system writes it after "@": a letter, then letters, digits, _ $ # and dots.
bool isLinkName(std::string_view name);

} // namespace engine
