#include "Platform/SingleByteEncoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>

#include <memory>

namespace velmora {
namespace {

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

} // namespace

std::optional<ByteTable> singleByteEncoding(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, ConverterClose> converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || !converter || ucnv_getMaxCharSize(converter.get()) != 1) return std::nullopt;
    // Stop at a byte without a character instead of substituting one, so
    // such a byte reads as no character rather than as U+FFFD or U+001A.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;

    ByteTable table;
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        UChar out[4];
        status = U_ZERO_ERROR;
        // ucnv_toUChars resets the converter first, so no byte sees another's state.
        const int32_t length = ucnv_toUChars(converter.get(), out, 4, &in, 1, &status);
        table[static_cast<std::size_t>(byte)] = -1;
        if (U_FAILURE(status) || length < 1) continue;
        int32_t at = 0;
        UChar32 scalar = 0;
        U16_NEXT(out, at, length, scalar);
        if (at == length && !U_IS_SURROGATE(scalar)) table[static_cast<std::size_t>(byte)] = scalar;
    }
    return table;
}

} // namespace velmora
