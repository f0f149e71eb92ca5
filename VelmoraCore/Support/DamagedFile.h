// DamagedFile.h: a file of ours whose bytes are not what it should hold.
//
// Names the file by its path and says in Czech what is wrong with it, with an
// advice as a sentence of its own when the finder gives one. Nothing here
// reads or changes the file: whoever finds the damage throws this and leaves
// the file as it was.
#pragma once

#include "Support/Error.h"

#include <cstddef>
#include <string>

namespace velmora {

class DamagedFile final : public Error {
public:
    enum class Problem {
        empty,        // nothing but blanks
        cutOff,       // the text ends before its last value is closed
        notJson,      // no JSON text at all
        notPathList,  // JSON, but no array
        notPath,      // an array with an entry that is no string
    };

    // `entry` counts from 1 and names the entry of `notPath`.
    DamagedFile(std::string path, Problem problem, std::size_t entry = 0);

    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] Problem problem() const { return m_problem; }
    // The same damage, its explanation followed by `advice`, a whole sentence.
    [[nodiscard]] DamagedFile advising(std::string advice) const;

    // "Soubor <path> je poškozený: <what is wrong>." and the advice.
    [[nodiscard]] std::string explanation() const override;
    // damagedFile("<path>", cutOff)
    [[nodiscard]] std::string technicalDescription() const override;

private:
    std::string m_path;
    Problem m_problem;
    std::size_t m_entry;
    std::string m_advice;
};

} // namespace velmora
