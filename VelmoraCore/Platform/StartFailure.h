// StartFailure.h: the sentence a user reads when a program could not be started.
//
// The kernel's own descriptions are English; this names the program and says
// in Czech why it did not start, through the translate hook.
#pragma once

#include <string>

namespace velmora {

// `error` is the errno the start failed with.
[[nodiscard]] std::string startFailureText(const std::string& program, int error);

} // namespace velmora
