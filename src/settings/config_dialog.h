#pragma once
// The common behaviour of the program's dialogs: a fixed client size in
// design pixels, the dialog-open flag set while shown, scaling by the
// screen-size factor and centring on the screen when first shown, and one
// close path (OK, Cancel, Escape and the close box all end in FormClose).
#include <QDialog>
#include <QString>
#include <string>

#include "platform/message_boxes.h"
#include "settings/dialog_context.h"

namespace orvex {

// Texts cross into Qt as Latin-1, like the data files and settings.
inline QString QText(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
inline QString QText(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string StdText(const QString& s);

class TConfigDialog : public QDialog {
  Q_OBJECT
 public:
  // openFlag: the dialog's flag in the main window, or null.
  TConfigDialog(const TDialogContext& ctx, bool* openFlag, QWidget* owner);
  ~TConfigDialog() override;

  const TDialogContext& Context() const { return ctx_; }

 protected:
  // Design size of the client area at the 640 x 480 screen size.
  void SetDesignClientSize(int width, int height);
  // A box owned by this dialog.
  platform::BoxAnswer Box(std::string_view text, std::string_view caption,
                          platform::BoxButtons buttons = platform::BoxButtons::Ok);
  void OpenHelp(const std::string& keyword);

  // Design changes that depend on how the dialog was opened; they run before
  // scaling so that they scale with the rest.
  virtual void BeforeScale() {}
  virtual void FormShow() {}
  virtual void FormClose() {}

  void showEvent(QShowEvent* e) override;
  void done(int r) override;

  TDialogContext ctx_;

 private:
  bool* openFlag_;
  bool shown_ = false;
  bool scaled_ = false;
};

}  // namespace orvex
