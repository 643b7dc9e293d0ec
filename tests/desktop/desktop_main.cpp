// GoogleTest on a QApplication: on a real X server for the desktop tests (xcb,
// so that the hook library shares its connection, as in the program), and
// offscreen for the dialog tests.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
