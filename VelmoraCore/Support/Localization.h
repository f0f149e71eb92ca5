// Localization.h: where the core's Czech texts may be translated.
//
// The core writes its user texts in Czech and looks each one up here with
// the Czech text as its own key. Without a translator the text stays as it
// is. The app may install one (Qt's tr()) at start-up.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velmora {

using Translator = std::function<std::string(std::string_view czech)>;

[[nodiscard]] std::string localized(std::string_view czech);
void setTranslator(Translator translator);

} // namespace velmora
