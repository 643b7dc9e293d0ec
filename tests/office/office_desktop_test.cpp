// The typing aid against LibreOffice: Calc with a cell selected (the sheet's
// table has the focus, the text is in its active cell), Calc with a cell being
// edited, and Writer (the paragraph at the caret). One LibreOffice, started
// once with a private profile, serves every case. The sheets and paragraphs
// are read back over the accessibility bus by the test's own calls.
#include "platform/atspi/atspi_common.h"  // GLib before Qt

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "desktop_hotkeys/orvex_fixture.h"
#include "platform/atspi/atspi_control_text.h"
#include "platform/x11/x11_focus.h"

namespace orvex::desktop {
namespace {

using platform::GRef;

constexpr int CtrlShiftZ = 25;
const char* const Format = "[CITY], [STATE]<TAB>[ZIP]<CR>";

// Column A: the ZIP code in rows 1-5 (a number, as a user types it), rows 7-8
// text around a ZIP code. Column D: what the reader is asked for, row 101 of
// it off the first screen.
const char* const SheetXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Addresses">
<table:table-row><table:table-cell office:value-type="float" office:value="84101"><text:p>84101</text:p></table:table-cell>
 <table:table-cell table:number-columns-repeated="2"/>
 <table:table-cell office:value-type="string"><text:p>Zip 84101</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="84101"><text:p>84101</text:p></table:table-cell>
 <table:table-cell table:number-columns-repeated="2"/>
 <table:table-cell office:value-type="string"><text:p>Ship to 10001</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="84101"><text:p>84101</text:p></table:table-cell>
 <table:table-cell table:number-columns-repeated="3"/></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="84101"><text:p>84101</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="84101"><text:p>84101</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell/></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>Ship to 84101<text:s/></text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>84101-1234</text:p></table:table-cell></table:table-row>
<table:table-row table:number-rows-repeated="92"><table:table-cell/></table:table-row>
<table:table-row><table:table-cell table:number-columns-repeated="3"/>
 <table:table-cell office:value-type="string"><text:p>Apt 4, 84101-1234</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet></office:body></office:document>
)";

const char* const LetterText = "Dear customer,\nShip to 84101 \nRegards\n";

// No tip dialog on the first start of the fresh profile.
const char* const ProfileSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema"
 xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

bool WriteFile(const QString& path, const QByteArray& text) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

void ClearError(GError*& e) { platform::clearError(e); }

std::optional<std::string> TextOf(AtspiAccessible* acc) {
  GRef<AtspiText> text(atspi_accessible_get_text_iface(acc));
  if (!text) return std::nullopt;
  GError* err = nullptr;
  const gint n = atspi_text_get_character_count(text.get(), &err);
  gchar* chars = err ? nullptr : atspi_text_get_text(text.get(), 0, n, &err);
  std::optional<std::string> out;
  if (!err) out = chars ? chars : "";
  ClearError(err);
  g_free(chars);
  return out;
}

// The first object of `role` below acc, through showing objects and past the
// menus and tool bars (LibreOffice's are large).
AtspiAccessible* FindRole(AtspiAccessible* acc, AtspiRole role, int depth = 0) {
  GError* err = nullptr;
  const AtspiRole r = atspi_accessible_get_role(acc, &err);
  if (err) {
    ClearError(err);
    return nullptr;
  }
  if (r == role) return static_cast<AtspiAccessible*>(g_object_ref(acc));
  if (depth > 20 || r == ATSPI_ROLE_MENU_BAR || r == ATSPI_ROLE_TOOL_BAR || r == ATSPI_ROLE_TABLE) return nullptr;
  const gint n = atspi_accessible_get_child_count(acc, &err);
  ClearError(err);
  for (gint i = 0; i < n && i < 200; ++i) {
    GRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(acc, i, &err));
    ClearError(err);
    if (!child || (depth > 0 && !platform::isShowing(child.get()))) continue;
    if (AtspiAccessible* found = FindRole(child.get(), role, depth + 1)) return found;
  }
  return nullptr;
}

// The accessible frame of LibreOffice's window whose name starts with title.
AtspiAccessible* FindFrame(const QString& title) {
  GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
  GError* err = nullptr;
  const gint apps = desktop ? atspi_accessible_get_child_count(desktop.get(), &err) : 0;
  ClearError(err);
  for (gint i = 0; i < apps; ++i) {
    GRef<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, &err));
    ClearError(err);
    const gint frames = app ? atspi_accessible_get_child_count(app.get(), &err) : 0;
    ClearError(err);
    for (gint f = 0; f < frames; ++f) {
      GRef<AtspiAccessible> frame(atspi_accessible_get_child_at_index(app.get(), f, &err));
      ClearError(err);
      gchar* name = frame ? atspi_accessible_get_name(frame.get(), &err) : nullptr;
      ClearError(err);
      const bool match = name && QString::fromUtf8(name).startsWith(title);
      g_free(name);
      if (match) return static_cast<AtspiAccessible*>(frame.release());
    }
  }
  return nullptr;
}

// The roles of the objects that took the focus, as announced on the bus:
// LibreOffice moves the focus in steps (pane, paragraph, pane again), and a
// case goes on once the paragraph's step is announced. Made before
// LibreOffice starts: a program announces only what it has learnt that
// someone listens for.
class FocusWatch {
 public:
  FocusWatch() { listener_ = platform::listenToFocus(&FocusWatch::onEvent, this); }
  ~FocusWatch() { platform::stopListening(listener_); }
  // Forgets what was announced so far.
  void reset() { roles_.clear(); }
  bool waitFor(AtspiRole role) {
    return waitUntil([&] { return roles_.contains(role); }, 10000);
  }

 private:
  static void onEvent(AtspiEvent* event, void* self) {
    if (event->source && event->detail1 == 1) {
      GError* err = nullptr;
      static_cast<FocusWatch*>(self)->roles_.insert(atspi_accessible_get_role(event->source, &err));
      ClearError(err);
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }
  AtspiEventListener* listener_;
  std::set<AtspiRole> roles_;
};

bool run(const QString& program, const QStringList& args) { return output(program, args).has_value(); }

// Presses keys in the focused window.
bool Keys(const QStringList& keys) { return run("xdotool", QStringList{"key", "--delay", "30"} + keys); }

// What a reader made now reads in window (the focused window): it has heard
// no announcement on the bus.
std::string ReadWithNewReader(unsigned long window) {
  platform::X11Focus focus;
  platform::AtspiControlText reader(&focus);
  reader.usePrimarySelection = false;
  if (!waitUntil([&] { return reader.busAvailable(); })) return "<no bus>";
  const auto text = reader.read(window);
  return text ? text->text : "<nothing read>";
}

// LibreOffice with a private profile, the sheet and the letter.
class Office {
 public:
  bool start(QString* why) {
    const QString profile = dir_.filePath("profile");
    if (!dir_.isValid() || !QDir().mkpath(profile + "/user") ||
        !WriteFile(profile + "/user/registrymodifications.xcu", ProfileSettings) ||
        !WriteFile(sheetPath(), SheetXml) || !WriteFile(letterPath(), LetterText)) {
      *why = "cannot write the documents";
      return false;
    }
    profileArg_ = "-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString();
    // Its temporary folders go under ours; its instance socket cannot (it is
    // always in /tmp), so the ones there before are noted to tell ours apart.
    pipesBefore_ = instancePipes();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (QDir().mkpath(dir_.filePath("tmp"))) env.insert("TMPDIR", dir_.filePath("tmp"));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start("soffice", {profileArg_, "--norestore", "--nologo", "--nolockcheck", "--calc", sheetPath()});
    if (!process_.waitForStarted(20000)) {
      *why = "soffice did not start: " + process_.errorString();
      return false;
    }
    // A fresh profile on a busy machine takes a while.
    if (!waitUntil([this] { return (calc_ = window("^addresses.fods - LibreOffice Calc$")) != 0; }, 180000)) {
      *why = "LibreOffice Calc showed no window within 3 minutes";
      return false;
    }
    return true;
  }
  ~Office() {
    // soffice hands over to soffice.bin, which the window's process names.
    // Ended by a signal it cleans nothing up, so the test does once it is gone.
    if (const auto pid = output("xdotool", {"getwindowpid", QString::number(calc_)}); pid && calc_) {
      const QString proc = "/proc/" + pid->trimmed();
      run("kill", {pid->trimmed()});
      waitUntil([&] { return !QFile::exists(proc); }, 10000);
    }
    process_.kill();
    process_.waitForFinished(10000);
    // Only a socket that appeared during the test and that nobody answers on
    // any more is ours: another LibreOffice of the same user keeps its own.
    for (const QString& pipe : instancePipes()) {
      if (pipesBefore_.contains(pipe)) continue;
      if (!Answered(pipe)) QFile::remove(pipe);
    }
  }
  // The letter in Writer, in the same LibreOffice.
  bool openLetter(QString* why) {
    if (writer_) return true;
    if (!run("soffice", {profileArg_, "--writer", letterPath()})) {
      *why = "soffice could not open the letter";
      return false;
    }
    if (!waitUntil([this] { return (writer_ = window("^letter.txt - LibreOffice Writer$")) != 0; }, 60000)) {
      *why = "LibreOffice Writer showed no window within a minute";
      return false;
    }
    return true;
  }
  unsigned long calc() const { return calc_; }
  unsigned long writer() const { return writer_; }

 private:
  static unsigned long window(const QString& title) {
    const auto ids = visibleWindows(title);
    return ids.isEmpty() ? 0 : ids.first();
  }
  static bool Answered(const QString& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= static_cast<qsizetype>(sizeof addr.sun_path)) return true;
    std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return true;
    const bool refused = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
    close(fd);
    return !refused;
  }
  static QStringList instancePipes() {
    QStringList paths;
    const QDir tmp("/tmp");
    for (const QString& name :
         tmp.entryList({QString("OSL_PIPE_%1_*").arg(getuid())}, QDir::System | QDir::Files | QDir::Hidden))
      paths << tmp.filePath(name);
    return paths;
  }
  QString sheetPath() const { return dir_.filePath("addresses.fods"); }
  QString letterPath() const { return dir_.filePath("letter.txt"); }
  QTemporaryDir dir_;
  QProcess process_;
  QString profileArg_;
  QStringList pipesBefore_;
  unsigned long calc_ = 0, writer_ = 0;
};

// The sheet as the accessibility bus shows it.
class Sheet {
 public:
  bool find() {
    GRef<AtspiAccessible> frame(FindFrame("addresses.fods - LibreOffice Calc"));
    if (frame) table_.reset(FindRole(frame.get(), ATSPI_ROLE_TABLE));
    return table_ != nullptr;
  }
  // LibreOffice can replace the table's object (when the window comes back
  // to the front, say): then it is looked for again.
  GRef<AtspiAccessible> cell(int row, int col) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (attempt > 0 && !find()) break;
      GRef<AtspiTable> grid(table_ ? atspi_accessible_get_table_iface(table_.get()) : nullptr);
      GError* err = nullptr;
      GRef<AtspiAccessible> c(grid ? atspi_table_get_accessible_at(grid.get(), row, col, &err) : nullptr);
      ClearError(err);
      if (c && !platform::hasState(c.get(), ATSPI_STATE_DEFUNCT)) return c;
    }
    return {};
  }
  std::string text(int row, int col) {
    GRef<AtspiAccessible> c = cell(row, col);
    return c ? TextOf(c.get()).value_or("<no text>") : "<no cell>";
  }
  // What the editor of the cell being edited holds ("" when none is open):
  // Calc puts it beside the table, and the cell shows its text only once the
  // entry ends.
  std::string edited() {
    GError* err = nullptr;
    GRef<AtspiAccessible> parent(table_ ? atspi_accessible_get_parent(table_.get(), &err) : nullptr);
    ClearError(err);
    const gint n = parent ? atspi_accessible_get_child_count(parent.get(), &err) : 0;
    ClearError(err);
    for (gint i = 0; i < n; ++i) {
      GRef<AtspiAccessible> c(atspi_accessible_get_child_at_index(parent.get(), i, &err));
      ClearError(err);
      if (!c || c.get() == table_.get()) continue;
      if (GRef<AtspiAccessible> p{FindRole(c.get(), ATSPI_ROLE_PARAGRAPH, 1)}) return TextOf(p.get()).value_or("");
    }
    return "";
  }
  bool active(int row, int col) {
    GRef<AtspiAccessible> c = cell(row, col);
    return c && platform::isFocused(c.get()) && platform::isFocused(table_.get());
  }

 private:
  GRef<AtspiAccessible> table_;
};

class OfficeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    focus_ = new FocusWatch;
    office_ = new Office;
    QString why;
    if (!office_->start(&why)) failure_ = why;
    else if (!waitUntil([] { return sheet_.find(); }, 60000))
      failure_ = "the sheet's table did not show on the accessibility bus";
  }
  static void TearDownTestSuite() {
    delete office_;
    office_ = nullptr;
    delete focus_;
    focus_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(failure_.isEmpty()) << failure_.toStdString(); }

  // Activates the Calc window and selects a cell (0-based), not editing it.
  static bool Select(int row, int col) {
    if (!run("xdotool", {"windowactivate", "--sync", QString::number(office_->calc())})) return false;
    QStringList keys{"Escape", "ctrl+Home"};
    for (int i = 0; i < row; ++i) keys << "Down";
    for (int i = 0; i < col; ++i) keys << "Right";
    return Keys(keys) && waitUntil([&] { return sheet_.active(row, col); }, 10000);
  }

  static FocusWatch* focus_;
  static Office* office_;
  static Sheet sheet_;
  static QString failure_;
};
FocusWatch* OfficeTest::focus_ = nullptr;
Office* OfficeTest::office_ = nullptr;
Sheet OfficeTest::sheet_;
QString OfficeTest::failure_;

// The reader alone: first made while a cell far down the sheet is already
// active (it has heard no announcement and looks at the cells on screen),
// then following the cells as the user moves.
TEST_F(OfficeTest, ReaderGivesTheActiveCellOfTheFocusedSheet) {
  ASSERT_TRUE(Select(100, 3));
  platform::X11Focus focus;
  platform::AtspiControlText reader(&focus);
  reader.usePrimarySelection = false;
  ASSERT_TRUE(waitUntil([&] { return reader.busAvailable(); }));
  QElapsedTimer took;
  took.start();
  auto text = reader.read(office_->calc());
  std::printf("cell found without an announcement in %lld ms\n", static_cast<long long>(took.elapsed()));
  ASSERT_TRUE(text) << "the cell selected before the reader started";
  EXPECT_EQ(text->text, "Apt 4, 84101-1234");

  const struct {
    int row, col;
    const char* text;
  } cases[] = {{1, 3, "Ship to 10001"}, {0, 0, "84101"}, {2, 3, ""}, {7, 0, "84101-1234"}, {0, 3, "Zip 84101"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(Select(c.row, c.col));
    text = reader.read(office_->calc());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, c.text);
    EXPECT_EQ(text->length, static_cast<int>(strlen(c.text)));
  }
}

// The hot key on a selected cell: the format typed into the sheet replaces
// the cell's ZIP code, the ZIP code goes into the next column and Return ends
// the entry. Each row is one press; the count of right ones is printed.
TEST_F(OfficeTest, HotKeyOnASelectedCellTypesIntoTheSheet) {
  OrvexProgram orvex;
  orvex.writeIni(HotKeySection(CtrlShiftZ, 1, 1, Format));
  ASSERT_TRUE(orvex.start());
  constexpr int Presses = 5;
  int right = 0;
  for (int row = 0; row < Presses; ++row) {
    SCOPED_TRACE(row + 1);
    ASSERT_EQ(sheet_.text(row, 0), "84101");
    ASSERT_TRUE(Select(row, 0));
    ASSERT_TRUE(run("xdotool", {"key", "ctrl+shift+z"}));
    // Return after Tab goes back to the column the entry started in.
    const bool typed = waitUntil([&] { return sheet_.active(row + 1, 0); }, 15000);
    EXPECT_TRUE(typed) << "the entry was not ended; row " << row + 1 << " holds " << sheet_.text(row, 0);
    const bool ok = typed && sheet_.text(row, 0) == "Salt Lake City, UT" && sheet_.text(row, 1) == "84101";
    EXPECT_TRUE(ok) << sheet_.text(row, 0) << " | " << sheet_.text(row, 1);
    right += ok;
  }
  std::printf("selected cell: %d/%d presses right\n", right, Presses);
  EXPECT_TRUE(orvex.running());
}

// In a cell being edited the cell's paragraph has the focus; the format goes
// in at the caret, after the text already there.
TEST_F(OfficeTest, HotKeyInACellBeingEditedTypesAtTheCaret) {
  OrvexProgram orvex;
  orvex.writeIni(HotKeySection(CtrlShiftZ, 1, 1, Format));
  ASSERT_TRUE(orvex.start());
  ASSERT_TRUE(Select(6, 0));
  // Edit mode, caret at the end. The table stays marked focused while a cell
  // is edited; the paragraph's focus announcement tells that editing began.
  focus_->reset();
  ASSERT_TRUE(Keys({"F2"}));
  ASSERT_TRUE(focus_->waitFor(ATSPI_ROLE_PARAGRAPH)) << "the cell did not enter edit mode";
  ASSERT_TRUE(run("xdotool", {"key", "ctrl+shift+z"}));
  EXPECT_TRUE(waitUntil([] { return sheet_.active(7, 0); }, 15000)) << sheet_.text(6, 0);
  EXPECT_EQ(sheet_.text(6, 0), "Ship to 84101 Salt Lake City, UT");
  EXPECT_EQ(sheet_.text(6, 1), "84101");
}

// A format that starts with <TAB> on a selected cell: the Tab moves right
// before anything is typed, so the cell keeps its ZIP code and the place
// goes into the next two columns. Calc runs a Tab on a selected cell after
// the keys already queued, so the program must wait for it to act on the
// Tab before typing on. The cell is typed in by the test (Return
// ends the entry) and then selected again, in column F: in column A Calc
// would complete the entry from "84101-1234" above.
TEST_F(OfficeTest, FormatStartingWithTabLeavesTheSelectedCellAlone) {
  constexpr int CtrlShiftT = 19;
  OrvexProgram orvex;
  orvex.writeIni(HotKeySection(CtrlShiftT, 1, 1, "<TAB>[CITY]<TAB>[STATE]"));
  ASSERT_TRUE(orvex.start());
  constexpr int Presses = 3;
  int right = 0;
  for (int press = 0; press < Presses; ++press) {
    SCOPED_TRACE(press + 1);
    const int row = 20 + press;
    ASSERT_TRUE(Select(row, 5));
    ASSERT_TRUE(run("xdotool", {"type", "84101"}) && Keys({"Return"}));
    ASSERT_TRUE(waitUntil([&] { return sheet_.text(row, 5) == "84101"; }, 10000)) << sheet_.text(row, 5);
    ASSERT_TRUE(Select(row, 5));
    ASSERT_TRUE(run("xdotool", {"key", "ctrl+shift+t"}));
    // The state stays in the third cell's editor (no Return in the format);
    // a Tab run late would have ended that entry and put the state one
    // column to the left.
    const bool typed = waitUntil([&] { return sheet_.edited() == "UT" || sheet_.text(row, 6) == "UT"; }, 15000);
    ASSERT_TRUE(Keys({"Return"}));
    ASSERT_TRUE(waitUntil([&] { return sheet_.edited().empty(); }, 10000));
    const bool ok = typed && sheet_.text(row, 5) == "84101" && sheet_.text(row, 6) == "Salt Lake City" &&
                    sheet_.text(row, 7) == "UT";
    EXPECT_TRUE(ok) << sheet_.text(row, 5) << " | " << sheet_.text(row, 6) << " | " << sheet_.text(row, 7);
    right += ok;
  }
  std::printf("<TAB> format on a selected cell: %d/%d presses right\n", right, Presses);
}

// A cell just typed into and still being edited (no F2: typing started the
// edit): its text is read as it stands and the place goes in at the caret
// (column J, which nothing else uses).
TEST_F(OfficeTest, HotKeyInACellJustTypedReadsTheTextBeingEdited) {
  OrvexProgram orvex;
  orvex.writeIni(HotKeySection(CtrlShiftZ, 1, 1, Format));
  ASSERT_TRUE(orvex.start());
  ASSERT_TRUE(Select(30, 9));
  focus_->reset();
  ASSERT_TRUE(run("xdotool", {"type", "84101 "}));
  ASSERT_TRUE(focus_->waitFor(ATSPI_ROLE_PARAGRAPH)) << "the cell did not enter edit mode";
  // A reader made now heard none of the edit's announcements.
  EXPECT_EQ(ReadWithNewReader(office_->calc()), "84101 ");
  ASSERT_TRUE(run("xdotool", {"key", "ctrl+shift+z"}));
  EXPECT_TRUE(waitUntil([] { return sheet_.active(31, 9); }, 15000)) << sheet_.text(30, 9);
  EXPECT_EQ(sheet_.text(30, 9), "84101 Salt Lake City, UT");
  EXPECT_EQ(sheet_.text(30, 10), "84101");
}

// Writer: the paragraph at the caret is the focused object.
TEST_F(OfficeTest, HotKeyInWriterTypesIntoTheParagraphAtTheCaret) {
  QString why;
  ASSERT_TRUE(office_->openLetter(&why)) << why.toStdString();
  GRef<AtspiAccessible> document;
  ASSERT_TRUE(waitUntil([&] {
    GRef<AtspiAccessible> frame(FindFrame("letter.txt - LibreOffice Writer"));
    if (frame) document.reset(FindRole(frame.get(), ATSPI_ROLE_DOCUMENT_TEXT));
    return document != nullptr;
  }, 30000)) << "the letter did not show on the accessibility bus";
  auto child = [&](int n) {
    GError* err = nullptr;
    GRef<AtspiAccessible> p(atspi_accessible_get_child_at_index(document.get(), n, &err));
    ClearError(err);
    return p;
  };
  auto paragraph = [&](int n) {
    GRef<AtspiAccessible> p = child(n);
    return p ? TextOf(p.get()).value_or("<no text>") : "<none>";
  };
  // The caret at the end of paragraph n.
  auto caretAtEnd = [&](int n) {
    GRef<AtspiAccessible> p = child(n);
    GRef<AtspiText> text(p ? atspi_accessible_get_text_iface(p.get()) : nullptr);
    if (!text || !platform::isFocused(p.get())) return false;
    GError* err = nullptr;
    const gint caret = atspi_text_get_caret_offset(text.get(), &err);
    const gint length = err ? -1 : atspi_text_get_character_count(text.get(), &err);
    const bool ok = !err && caret == length;
    ClearError(err);
    return ok;
  };
  ASSERT_EQ(paragraph(1), "Ship to 84101 ");

  OrvexProgram orvex;
  orvex.writeIni(HotKeySection(CtrlShiftZ, 1, 1, Format));
  ASSERT_TRUE(orvex.start());
  ASSERT_TRUE(run("xdotool", {"windowactivate", "--sync", QString::number(office_->writer())}));
  ASSERT_TRUE(Keys({"ctrl+Home", "Down", "End"}));
  ASSERT_TRUE(waitUntil([&] { return caretAtEnd(1); }, 10000)) << "the caret did not reach the paragraph";
  // A reader made now has heard no announcement and looks for the focus.
  EXPECT_EQ(ReadWithNewReader(office_->writer()), "Ship to 84101 ");
  ASSERT_TRUE(run("xdotool", {"key", "ctrl+shift+z"}));
  EXPECT_TRUE(waitUntil([&] { return paragraph(2).empty(); }, 15000)) << paragraph(1) << " | " << paragraph(2);
  EXPECT_EQ(paragraph(1), "Ship to 84101 Salt Lake City, UT\t84101");
  EXPECT_EQ(paragraph(3), "Regards");
}

}  // namespace
}  // namespace orvex::desktop
