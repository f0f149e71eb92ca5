/*
 * Keeps one process-wide translator behind a mutex, both created on first use.
 */
#include "Support/Localization.h"

#include <mutex>

namespace velmora {
namespace {

std::mutex& translatorMutex() {
    static std::mutex mutex;
    return mutex;
}

Translator& translator() {
    static Translator instance;
    return instance;
}

} // namespace

std::string localized(std::string_view czech) {
    std::lock_guard lock(translatorMutex());
    // The translator runs while the lock is held, so it must not call localized or setTranslator
    // itself.
    return translator() ? translator()(czech) : std::string(czech);
}

void setTranslator(Translator newTranslator) {
    std::lock_guard lock(translatorMutex());
    translator() = std::move(newTranslator);
}

} // namespace velmora
