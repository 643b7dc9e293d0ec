// GoogleTest on a real X server: the QApplication runs on xcb so that the
// hook library shares its connection, as in the program.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
