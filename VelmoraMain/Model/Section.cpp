/*
 * Describes each page of the app by a raw name, a Czech title and a symbol, kept in one constant
 * table. The enumeration's value is the row index, so a section added or moved in the header needs
 * its row at the same place here.
 */
#include "Model/Section.h"

#include <QCoreApplication>

namespace velmora {
namespace {

struct SectionNames {
    std::string_view raw;
    const char* title;
    std::string_view symbol;
};

// In the order of the enumeration.
constexpr std::array<SectionNames, 15> kNames{{
    {"smart", QT_TRANSLATE_NOOP("Section", "Chytrý sken"), "wand.and.stars"},
    {"overview", QT_TRANSLATE_NOOP("Section", "Přehled"), "house"},
    {"clean", QT_TRANSLATE_NOOP("Section", "Čištění"), "sparkles"},
    {"apps", QT_TRANSLATE_NOOP("Section", "Aplikace"), "square.grid.2x2"},
    {"updates", QT_TRANSLATE_NOOP("Section", "Aktualizace"), "arrow.down.circle"},
    {"orphans", QT_TRANSLATE_NOOP("Section", "Zbytky"), "puzzlepiece"},
    {"duplicates", QT_TRANSLATE_NOOP("Section", "Duplicity"), "doc.on.doc"},
    {"storage", QT_TRANSLATE_NOOP("Section", "Úložiště"), "internaldrive"},
    {"monitor", QT_TRANSLATE_NOOP("Section", "Monitor"), "gauge.with.needle"},
    {"startup", QT_TRANSLATE_NOOP("Section", "Spouštěné položky"), "power"},
    {"system", QT_TRANSLATE_NOOP("Section", "Systém"), "gearshape.2"},
    {"history", QT_TRANSLATE_NOOP("Section", "Historie"), "clock.arrow.circlepath"},
    {"exclusions", QT_TRANSLATE_NOOP("Section", "Výjimky"), "hand.raised"},
    {"test", QT_TRANSLATE_NOOP("Section", "Test bezpečnosti"), "checkmark.shield"},
    {"protection", QT_TRANSLATE_NOOP("Section", "Ochrana"), "lock.shield"},
}};

// Takes declared enumerators only, as the value is used unchecked: Section::clean is 2 and gives
// the third row.
const SectionNames& names(Section section) { return kNames[static_cast<std::size_t>(section)]; }

} // namespace

std::string_view rawValue(Section section) { return names(section).raw; }

// Searches by way of kAllSections, so a section left out of that array could not be found by its
// text.
std::optional<Section> sectionFromRawValue(std::string_view text) {
    for (Section section : kAllSections)
        if (rawValue(section) == text) return section;
    return std::nullopt;
}

// The table holds the marked source text; translating on each call lets the title follow the
// translator installed at that moment.
QString title(Section section) { return QCoreApplication::translate("Section", names(section).title); }

std::string_view symbol(Section section) { return names(section).symbol; }

} // namespace velmora
