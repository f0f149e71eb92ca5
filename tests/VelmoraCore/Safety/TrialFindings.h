// TrialFindings.h: what a trial over many steps found wrong, kept as text so
// that one assertion shows every broken promise of the trial at once.
#pragma once

#include <string>

namespace velmora::test {

// One line for each expectation that did not hold; empty when all held.
class TrialFindings {
public:
    void expect(bool held, const std::string& what) {
        if (!held) m_text += what + "\n";
    }
    [[nodiscard]] const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

} // namespace velmora::test
