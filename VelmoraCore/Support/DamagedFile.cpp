/*
 * Builds the texts of a damaged-file error from its path, problem, entry number and advice. The
 * user's sentence is put together in two steps: a phrase for the problem is looked up, then set
 * with the path into a surrounding sentence that is looked up as well. The technical text uses
 * fixed case names instead and never passes through the translation.
 */
#include "Support/DamagedFile.h"

#include "Support/Localization.h"

#include <initializer_list>
#include <utility>

namespace velmora {
namespace {

// Fills each "%@" of a looked-up sentence with the next argument.
std::string filled(std::string sentence, std::initializer_list<std::string> arguments) {
    std::size_t at = 0;
    for (const std::string& argument : arguments) {
        at = sentence.find("%@", at);
        // Surplus arguments are dropped, and a placeholder without an argument stays in the text.
        if (at == std::string::npos) break;
        sentence.replace(at, 2, argument);
        // Going on behind the inserted text keeps a "%@" inside a path from being taken for the
        // next placeholder.
        at += argument.size();
    }
    return sentence;
}

const char* caseName(DamagedFile::Problem problem) {
    switch (problem) {
    case DamagedFile::Problem::empty: return "empty";
    case DamagedFile::Problem::cutOff: return "cutOff";
    case DamagedFile::Problem::notJson: return "notJson";
    case DamagedFile::Problem::notPathList: return "notPathList";
    case DamagedFile::Problem::notPath: return "notPath";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

} // namespace

DamagedFile::DamagedFile(std::string path, Problem problem, std::size_t entry)
    : m_path(std::move(path)), m_problem(problem), m_entry(entry) {}

DamagedFile DamagedFile::advising(std::string advice) const {
    // Works on a copy, so the original keeps its own advice; advice set earlier is replaced, not
    // added to.
    DamagedFile advised = *this;
    advised.m_advice = std::move(advice);
    return advised;
}

std::string DamagedFile::explanation() const {
    std::string problem;
    switch (m_problem) {
    case Problem::empty: problem = localized("je prázdný"); break;
    case Problem::cutOff: problem = localized("končí uprostřed, chybí mu konec"); break;
    case Problem::notJson: problem = localized("není to platný JSON"); break;
    case Problem::notPathList: problem = localized("není v něm seznam cest"); break;
    case Problem::notPath: problem = filled(localized("položka č. %@ není cesta"), {std::to_string(m_entry)}); break;
    }
    // Placeholders are filled by position, so a translation must name the path first and the
    // problem second.
    std::string sentence = filled(localized("Soubor %@ je poškozený: %@."), {m_path, problem});
    if (!m_advice.empty()) sentence += " " + m_advice;
    return sentence;
}

std::string DamagedFile::technicalDescription() const {
    std::string text = "damagedFile(\"" + m_path + "\", " + caseName(m_problem);
    // Only this problem carries an entry number: entry 3 gives damagedFile("<path>", notPath 3).
    if (m_problem == Problem::notPath) text += " " + std::to_string(m_entry);
    return text + ")";
}

} // namespace velmora
