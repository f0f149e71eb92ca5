// Error.h: the one base of every error the core throws.
//
// explanation() is the Czech sentence shown to the user (already passed
// through the translate hook). what() is the technical description, the
// case name with its payload, which the journals record in "failed" lines.
#pragma once

#include <exception>
#include <string>

namespace velmora {

class Error : public std::exception {
public:
    [[nodiscard]] virtual std::string explanation() const = 0;
    [[nodiscard]] virtual std::string technicalDescription() const = 0;

    const char* what() const noexcept override {
        try {
            m_what = technicalDescription();
        } catch (...) {
            return "velmora::Error";
        }
        return m_what.c_str();
    }

private:
    mutable std::string m_what;
};

// The user's sentence for any exception: ours give their explanation, system errors theirs in Czech, others what().
[[nodiscard]] std::string userDescription(const std::exception& error);
// The same for an exception carried to another thread; "?" for one that is no std::exception.
[[nodiscard]] std::string userDescription(const std::exception_ptr& error);

} // namespace velmora
