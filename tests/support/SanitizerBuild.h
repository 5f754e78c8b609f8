#pragma once

namespace testsupport
{

/** Whether this is a sanitizer build (GRAVLOK_SANITIZE): it optimises otherwise than the Release
    build, and the sanitizers' shadow memory takes page faults of its own. */
#ifdef GRAVLOK_SANITIZER_BUILD
constexpr bool sanitizerBuild = true;
#else
constexpr bool sanitizerBuild = false;
#endif

} // namespace testsupport
