// Reading the focused field of another program over the accessibility bus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include "desktop/desktop_support.h"
#include "platform/atspi/atspi_control_text.h"
#include "platform/atspi/selection_read.h"
#include "platform/x11/x11_focus.h"
#include "platform/x11/xtest_key_sender.h"

namespace orvex::platform {
namespace {

using desktop::Target;
using desktop::waitFor;

TEST(ControlText, ReadsTheFocusedFieldOfAnotherProgram) {
  X11Focus focus;
  AtspiControlText reader(&focus);
  ASSERT_TRUE(waitFor([&] { return reader.busAvailable(); }));
  reader.usePrimarySelection = false;
  Target target(QString::fromUtf8("Apt 4, 84101-1234 Zürich"));
  ASSERT_TRUE(target.ready());
  std::optional<ControlText> text;
  // The program registers on the bus shortly after it shows.
  ASSERT_TRUE(waitFor([&] { return (text = reader.read(target.window())).has_value(); }, 10000));
  EXPECT_EQ(text->text, "Apt 4, 84101-1234 Z\xFCrich");
  EXPECT_EQ(text->length, 24);

  // After typing, the read follows the field's current contents.
  XTestKeySender keys;
  ASSERT_EQ(keys.typeKeys("!", false, target.window()), TypeOutcome::Typed);
  ASSERT_TRUE(target.fieldIs(1, QString::fromUtf8("Apt 4, 84101-1234 Zürich!")));
  text = reader.read(target.window());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "Apt 4, 84101-1234 Z\xFCrich!");
}

TEST(ControlText, AHugeFieldIsCutButItsLengthKept) {
  X11Focus focus;
  AtspiControlText reader(&focus);
  reader.usePrimarySelection = false;
  const QString huge = QString(30000, QLatin1Char('x')) + "84101" + QString(70000, QLatin1Char('y'));
  Target target(huge);
  ASSERT_TRUE(target.ready());
  std::optional<ControlText> text;
  ASSERT_TRUE(waitFor([&] { return (text = reader.read(target.window())).has_value(); }, 10000));
  EXPECT_EQ(text->length, 100005);
  ASSERT_EQ(text->text.size(), std::size_t(ControlText::MaxRead));
  EXPECT_EQ(text->text.substr(30000, 5), "84101");
}

// A field that cannot be read over the bus: PRIMARY stands in only when the
// calling program owns it. A selection left in another program would look up
// a place that has nothing to do with the field.
TEST(ControlText, PrimarySelectionCountsOnlyWhenTheCallingProgramOwnsIt) {
  X11Focus focus;
  AtspiControlText reader(&focus);
  Target target("90210", /*accessible=*/false);
  ASSERT_TRUE(target.ready());
  QClipboard* clip = QGuiApplication::clipboard();

  // Selected earlier elsewhere (this process stands in for the other program).
  clip->setText(QStringLiteral("10001"), QClipboard::Selection);
  ASSERT_TRUE(waitFor([&] { return clip->ownsSelection(); }));
  EXPECT_FALSE(reader.read(target.window()).has_value());

  // Selected in the calling program.
  ASSERT_TRUE(target.ownPrimary(QStringLiteral("ZIP 90210")));
  ASSERT_TRUE(waitFor([&] { return !clip->ownsSelection(); }));
  auto text = reader.read(target.window());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "ZIP 90210");
  // Without a calling window there is nobody to compare the owner with.
  EXPECT_FALSE(reader.read(0).has_value());
}

// The calling field's own selection stands in for it (a program off the
// bus): the caret goes to the selection's end, so that what is typed comes
// after the selected ZIP code instead of replacing it.
// The X11 reader with the read through the keyboard behind it, as the
// program sets them up.
struct KeyboardRead {
  X11Focus focus;
  AtspiControlText reader{&focus};
  XTestKeySender keys;
  SelectionRead selection{keys};
  KeyboardRead() {
    UseX11Primary(selection, &focus);
    reader.selectionRead = &selection;
  }
};

TEST(ControlText, TypingGoesAfterTheSelectionThatStoodInForTheField) {
  KeyboardRead k;
  AtspiControlText& reader = k.reader;
  XTestKeySender& keys = k.keys;
  Target target("90210", /*accessible=*/false);
  ASSERT_TRUE(target.ready());
  // The user selects the ZIP code in the field (the caret is at its end).
  ASSERT_EQ(keys.extendSelection(SelectionStep::ToLineStart, target.window()), TypeOutcome::Typed);
  QClipboard* clip = QGuiApplication::clipboard();
  ASSERT_TRUE(waitFor([&] { return !clip->ownsSelection() && clip->text(QClipboard::Selection) == "90210"; }));

  const auto text = reader.read(target.window());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "90210");
  ASSERT_EQ(keys.typeKeys(" Beverly Hills", false, target.window()), TypeOutcome::Typed);
  EXPECT_TRUE(target.fieldIs(1, "90210 Beverly Hills")) << target.field(1).toStdString();
}

// A program whose toolkit is not known (off the bus, as a terminal is): no
// key is pressed to read it, so its field keeps its caret and nothing is
// selected there.
TEST(ControlText, AProgramOfUnknownToolkitGetsNoKeys) {
  KeyboardRead k;
  AtspiControlText& reader = k.reader;
  XTestKeySender& keys = k.keys;
  ASSERT_TRUE(waitFor([&] { return reader.busAvailable(); }));
  Target target("84101", /*accessible=*/false);
  ASSERT_TRUE(target.ready());

  EXPECT_FALSE(reader.read(target.window()).has_value());
  EXPECT_FALSE(reader.noTextFieldFocused());
  ASSERT_EQ(keys.typeKeys("!", false, target.window()), TypeOutcome::Typed);
  EXPECT_TRUE(target.fieldIs(1, "84101!")) << target.field(1).toStdString();
}

}  // namespace
}  // namespace orvex::platform
