// JournalTexts.h: the fixed texts the cleanup engine writes into its journal.
//
// They are data, not user interface: written as they stand, never
// translated, and read back by the engine itself (an emptying is told from
// a move by its reason, a purge that began by its message).
#pragma once

#include <string_view>

namespace velmora::journal {

inline constexpr std::string_view kEmptyTrashReason = "Vyprázdnění koše";
inline constexpr std::string_view kPurgeBegan = "Trvalé mazání zahájeno";
inline constexpr std::string_view kSettled = "Doplněno po přerušení";
// The outcome of a move that took an entry swapped in for the item, which
// could not go back because its place had been taken meanwhile.
inline constexpr std::string_view kStranded = "Přesunuta jiná položka, která stála na místě plánované; vrátit ji nešlo";
inline constexpr std::string_view kNotMoved = "Přerušeno, položka nebyla přesunuta";

} // namespace velmora::journal
