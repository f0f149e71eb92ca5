/*
 * Checks a text comparison that ignores case and keeps accents significant, first on single pairs
 * and then as the order of a sort.
 */
#include "Platform/LocalizedOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmora {
namespace {

TEST(LocalizedOrder, IgnoresCaseButNotLettersOrAccents) {
    EXPECT_EQ(localizedCaseInsensitiveCompare("zebra", "Zebra"), std::weak_ordering::equivalent);
    EXPECT_EQ(localizedCaseInsensitiveCompare("Cafe\xCC\x81", "CAF\xC3\x89"), std::weak_ordering::equivalent)
        << "canonically equivalent texts";
    EXPECT_EQ(localizedCaseInsensitiveCompare("apple", "Banana"), std::weak_ordering::less) << "not capitals first";
    EXPECT_EQ(localizedCaseInsensitiveCompare("Abel", "Ábel"), std::weak_ordering::less) << "accents count";

    std::vector<std::string> names{"Zoom", "ábel", "bára", "Abel", "zoom", "Bára", "10 Apps", "abel"};
    // Stable sorting keeps names that differ in case alone in their input order, so "Zoom" stays
    // before "zoom" and "bára" before "Bára"; a tie broken by case would show.
    std::ranges::stable_sort(names, [](const std::string& a, const std::string& b) {
        return localizedCaseInsensitiveCompare(a, b) == std::weak_ordering::less;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"10 Apps", "Abel", "abel", "ábel", "bára", "Bára", "Zoom", "zoom"}));
}

} // namespace
} // namespace velmora
