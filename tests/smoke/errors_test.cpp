/*
 * Checks that FatalDataError keeps both of its messages in the order given, with what() reporting
 * the first one.
 */
#include <gtest/gtest.h>

#include "data/errors.h"

namespace orvex {
namespace {

TEST(FatalDataError, KeepsEveryMessageInOrder) {
  FatalDataError e(std::vector<std::string>{"Zip Code Index File could not be found.",
                                            "Area Code Data File could not be found."});
  ASSERT_EQ(e.messages().size(), 2u);
  EXPECT_STREQ(e.what(), "Zip Code Index File could not be found.");
  EXPECT_EQ(e.messages()[1], "Area Code Data File could not be found.");
}

}  // namespace
}  // namespace orvex
