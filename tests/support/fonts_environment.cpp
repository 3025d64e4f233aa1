// Registers the chart fonts the way the programs do, from the fonts folder next to the test.

#include <gtest/gtest.h>

#include "chart/resources.h"

namespace {

class FontsEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { quillbar::registerChartFonts(quillbar::resourceDirectory()); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new FontsEnvironment);

}  // namespace
