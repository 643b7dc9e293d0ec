#pragma once
// What every dialog test needs: the settings record, the recording platform,
// a dialog context over them with its own open flags, and a way to act on a
// modal dialog while it runs.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "platform/test/recording_platform.h"
#include "settings/dialog_context.h"
#include "settings/settings_file.h"

namespace orvex::testing {

// Runs step on the next modal dialog of type D once it is shown (from inside
// its exec); step is expected to close it. The wait ends with owner.
template <typename D>
void WhenModal(QObject& owner, std::function<void(D&)> step) {
  auto* timer = new QTimer(&owner);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    step(*d);
  });
  timer->start();
}

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() {
    for (auto f : DefaultZipFormats) settings.ZipFormats.emplace_back(f);
    settings.NumberOfFormats = static_cast<std::uint16_t>(settings.ZipFormats.size());
    ctx.Settings = &settings;
    ctx.Platform = &platform;
    ctx.HelpFile = "/opt/orvex/ORVEX.HLP";
    ctx.PreferencesOpen = &preferencesOpen;
    ctx.TimeZoneOpen = &timeZoneOpen;
    ctx.HotKeyListOpen = &hotKeyListOpen;
    ctx.HotKeyEditOpen = &hotKeyEditOpen;
    ctx.FormatsOpen = &formatsOpen;
    ctx.SaveSettings = [this] { ++saves; };
  }

  template <typename D>
  void WhenModal(std::function<void(D&)> step) {
    ::orvex::testing::WhenModal<D>(timers_, std::move(step));
  }

  TSettings settings;
  platform::test::RecordingPlatform recording;
  platform::Platform platform = recording.platform();
  TDialogContext ctx;
  bool preferencesOpen = false, timeZoneOpen = false, hotKeyListOpen = false, hotKeyEditOpen = false,
       formatsOpen = false;
  int saves = 0;

 private:
  QObject timers_;
};

}  // namespace orvex::testing
