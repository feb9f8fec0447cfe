// Whether the tests run under AddressSanitizer, whose own fault handler is
// there before the editor's: handed on to, it reports the fault and ends the
// process its own way.
#pragma once

namespace ircpaint::testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SanitizerTakesFaults = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool SanitizerTakesFaults = true;
#else
inline constexpr bool SanitizerTakesFaults = false;
#endif
#else
inline constexpr bool SanitizerTakesFaults = false;
#endif

}  // namespace ircpaint::testing_support
