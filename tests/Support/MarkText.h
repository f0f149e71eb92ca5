// MarkText.h: an entry's mark as one line of text, for tests that record the calls they receive.
//
// Header only: the screenshot renderer's recording helper uses it too, and
// links none of the tests' support files.
#pragma once

#include "Safety/EntryMark.h"

#include <chrono>
#include <string>

namespace velmora::test {

// "born <nanoseconds since 1970>", "generation <n>", both, or "unmarked".
[[nodiscard]] inline std::string markText(const EntryMark& mark) {
    std::string text;
    if (mark.born)
        text = "born " + std::to_string(std::chrono::nanoseconds(mark.born->time_since_epoch()).count());
    if (mark.generation) text += (text.empty() ? "generation " : " generation ") + std::to_string(*mark.generation);
    return text.empty() ? "unmarked" : text;
}

} // namespace velmora::test
