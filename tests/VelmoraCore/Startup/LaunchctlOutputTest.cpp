/*
 * Feeds launchctl's two text listings to their parsers and compares the sets of labels they
 * return. Lines that do not fit the expected shape are dropped one by one, without spoiling the
 * rest.
 */
#include "Startup/LaunchctlOutput.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Labels = std::set<std::string>;

// Both spellings of the state count, "disabled" and "true". Blanks around a label inside its
// quotes are trimmed, and empty output gives an empty set.
TEST(LaunchctlOutput, DisabledLabelsCountOnlyDisabledStates) {
    const std::string output =
        "disabled services = {\n"
        "\t\"com.example.off\" => disabled\n"
        "\t\"com.example.on\" => enabled\n"
        "\t\"com.example.old\" => true\n"
        "\t\"com.example.oldOn\" => false\n"
        "\tcom.example.bare => disabled\n"             // no closing quote before the separator
        "\t\"a\" => \"b\" => disabled\n"               // the separator twice
        "\t\"  spaced\t\" => disabled\n"
        "\n"
        "}\n";
    EXPECT_EQ(disabledLabels(output), (Labels{"com.example.off", "com.example.old", "spaced"}));
    EXPECT_EQ(disabledLabels(""), Labels{});
}

// A signed number passes, but a lone dash, two signs or trailing letters do not, which also
// removes the header. Empty columns are skipped, and everything after the second column belongs to
// the label, tabs included.
TEST(LaunchctlOutput, RunningLabelsNeedANumericProcessColumn) {
    const std::string output =
        "PID\tStatus\tLabel\n"
        "-\t0\tcom.example.idle\n"
        "123\t0\tcom.example.busy\n"
        "+7\t0\tcom.example.plus\n"
        "-8\t0\tcom.example.minus\n"
        "+-9\t0\tcom.example.bothSigns\n"
        "12x\t0\tcom.example.notNumber\n"
        "45\t\t0\tcom.example.emptyColumnSkipped\n"
        "46\t0\tlabel\twith tab\n"
        "47\tcom.example.twoColumns\n"
        "\n";
    EXPECT_EQ(runningLabels(output), (Labels{"com.example.busy", "com.example.plus", "com.example.minus",
                                             "com.example.emptyColumnSkipped", "label\twith tab"}));
}

} // namespace
} // namespace velmora
