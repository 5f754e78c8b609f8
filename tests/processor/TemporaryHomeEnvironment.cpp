#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** Every processor writes the shipped presets below HOME at its first timer tick, so the
    whole test binary runs with a temporary HOME and never touches the real one. */
class TemporaryHomeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override       { home = std::make_unique<testsupport::ScopedTemporaryHome>(); }
    void TearDown() override    { home.reset(); }

private:
    std::unique_ptr<testsupport::ScopedTemporaryHome> home;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment);
} // namespace
