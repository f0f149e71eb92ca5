// The fifteen pages: their order, raw values, titles and symbols.
#include "Model/Section.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Pins down the page enumeration together with its lookup tables. The index loop ties two things
// that must change together: the enumerator values and the order of kAllSections. A page added to
// one but not placed alike in the other fails here.
TEST(Sections, ListFifteenPagesFromSmartScanToProtection) {
    ASSERT_EQ(kAllSections.size(), 15u);
    EXPECT_EQ(kAllSections.front(), Section::smart);
    EXPECT_EQ(kAllSections.back(), Section::protection);
    for (std::size_t i = 0; i < kAllSections.size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(kAllSections[i]), i) << "declaration order is sidebar order";
}

// The loop proves that no two pages share a raw value, since a shared one could map back to just
// one of them. The lines after it show that the lookup neither folds case nor trims: "Storage" and
// "storage " give nothing.
TEST(Sections, RawValuesRoundTripAndMatchExactly) {
    for (Section section : kAllSections) EXPECT_EQ(sectionFromRawValue(rawValue(section)), section);
    EXPECT_EQ(sectionFromRawValue("storage"), Section::storage);
    EXPECT_EQ(sectionFromRawValue("Storage"), std::nullopt);
    EXPECT_EQ(sectionFromRawValue(""), std::nullopt);
    EXPECT_EQ(sectionFromRawValue("storage "), std::nullopt);
}

TEST(Sections, CarryTheirCzechTitlesAndSymbols) {
    EXPECT_EQ(title(Section::smart), QStringLiteral("Chytrý sken"));
    EXPECT_EQ(title(Section::storage), QStringLiteral("Úložiště"));
    EXPECT_EQ(title(Section::startup), QStringLiteral("Spouštěné položky"));
    EXPECT_EQ(title(Section::test), QStringLiteral("Test bezpečnosti"));
    EXPECT_EQ(symbol(Section::smart), "wand.and.stars");
    EXPECT_EQ(symbol(Section::monitor), "gauge.with.needle");
    EXPECT_EQ(symbol(Section::protection), "lock.shield");
}

} // namespace
} // namespace velmora
