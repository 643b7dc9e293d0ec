// The program's main block on the real named objects, with recording doubles
// for everything else: prints "RUNNING" once the main window runs, or each
// message box as "BOX:<text>", so that a test can start several at once.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "mainwin/program.h"
#include "platform/posix/lock_file_objects.h"
#include "platform/test/recording_platform.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DATADIR LOCKDIR\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  orvex::platform::LockFileObjects objects(argv[2]);
  orvex::platform::test::RecordingPlatform rp;
  rp.boxes.onShow = [](const auto& box) {
    std::printf("BOX:%s\n", box.text.c_str());
    std::fflush(stdout);
  };
  orvex::platform::Platform p{rp.boxes, rp.keys,    rp.controlText, rp.focus, rp.clipboard, rp.hooks,
                              objects,  rp.screen,  rp.help,        rp.shell, rp.tray};
  QTimer::singleShot(0, [] {
    std::printf("RUNNING\n");
    std::fflush(stdout);
  });
  return orvex::RunProgram(app, p, argv[1]);
}
