// The progress dialog of long operations (bibliography runs, MEDLINE import and export): two
// running counts, or a pie of the part done, with Cancel while the work goes on and OK when it
// is done. It never stops anything itself; the operation asks isRunning() after each step.
// While it is up the main window is disabled.
#pragma once

#include <QDialog>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/Platform.h"

class QLabel;
class QPushButton;

namespace quorvex::ui {

// One sector of the pie, in degrees counted counterclockwise from three o'clock.
struct PieSector {
  int startDegrees = 0;
  int spanDegrees = 360;  // 360: the whole circle
  bool red = false;       // the part done; otherwise the part still to do
};

// The part done of position / total: a value below 0 or above 1 counts as 1.
float progressFraction(std::int32_t position, std::int32_t total);

// The sectors the pie draws for a fraction, in drawing order: the part still to do from the top
// counterclockwise, then the part done in red, growing clockwise from the top. A sector whose two
// end points (on a circle of radius 100, in whole units) coincide is the whole circle.
std::vector<PieSector> progressPie(float fraction);

// Control ids of the dialog; the widgets carry them as object names.
inline constexpr int kProgressPrompt = 105;
inline constexpr int kProgressCancel = 3;
inline constexpr int kProgressOk = 1;
inline constexpr int kProgressLabel1 = 201;
inline constexpr int kProgressValue1 = 202;
inline constexpr int kProgressLabel2 = 203;
inline constexpr int kProgressValue2 = 204;
inline constexpr int kProgressPie = 108;

class QtProgressDialog final : public QDialog, public ProgressDialog {
 public:
  // Shows the dialog at once over mainWindow (which it disables until close()).
  QtProgressDialog(QWidget* mainWindow, const ProgressRequest& request);
  ~QtProgressDialog() override;

  void update(int value1, int value2, std::int32_t position) override;
  bool isRunning() const override { return running_; }
  void finish() override;
  void waitForOk() override;
  void close() override;

  float fraction() const { return fraction_; }
  bool pieMode() const { return total_ != 0; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override {}  // Escape is not Cancel here: Cancel is a button of its own

 private:
  class Pie;

  QPointer<QWidget> mainWindow_;
  std::int32_t total_;
  float fraction_ = 0;
  bool running_ = false;
  std::chrono::steady_clock::time_point lastEvents_;  // when update() last handled messages
  bool closed_ = false;
  QLabel* prompt_;
  QLabel* label1_;
  QLabel* value1_;
  QLabel* label2_;
  QLabel* value2_;
  QPushButton* cancel_;
  QPushButton* ok_;
  Pie* pie_;
};

}  // namespace quorvex::ui
