// Section.h: the fifteen pages of the app, in sidebar order.
//
// The raw value of a section is its case name; fromRawValue() matches it
// exactly (letter case counts) and answers nothing for any other text.
// Titles are Czech source texts looked up through tr(); symbols are the
// names of the platform's symbol set, which the theme maps to icons.
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace velmora {

enum class Section {
    smart,
    overview,
    clean,
    apps,
    updates,
    orphans,
    duplicates,
    storage,
    monitor,
    startup,
    system,
    history,
    exclusions,
    test,
    protection,
};

inline constexpr std::array<Section, 15> kAllSections{
    Section::smart,   Section::overview, Section::clean,  Section::apps,    Section::updates,
    Section::orphans, Section::duplicates, Section::storage, Section::monitor, Section::startup,
    Section::system,  Section::history,  Section::exclusions, Section::test, Section::protection,
};

[[nodiscard]] std::string_view rawValue(Section section);
[[nodiscard]] std::optional<Section> sectionFromRawValue(std::string_view text);
// The page's Czech title, localised.
[[nodiscard]] QString title(Section section);
// The symbol's name; the three glittering stars of the cleaning page are "sparkles".
[[nodiscard]] std::string_view symbol(Section section);

} // namespace velmora
